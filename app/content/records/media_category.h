#pragma once

#include "app/core/json.h"

#include <QString>

namespace tavelin {

struct XtreamCategory;

// One category of one content kind. A value: copies are independent.
struct MediaCategory {
    QString id;
    QString name;

    static MediaCategory fromXtream(const XtreamCategory& row);
    // Stored form: "id", "name"; both read as empty texts when missing.
    static MediaCategory fromJson(const json::object& object);
    json::object toJson() const;

    bool operator==(const MediaCategory&) const = default;
};

} // namespace tavelin

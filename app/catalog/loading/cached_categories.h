#pragma once

#include "app/content/records/media_category.h"

#include <QList>

namespace tavelin {

// The three cached category lists of one account, read without the items.
struct CachedCategories {
    QList<MediaCategory> movieCategories;
    QList<MediaCategory> seriesCategories;
    QList<MediaCategory> liveCategories;

    bool operator==(const CachedCategories&) const = default;
};

} // namespace tavelin

#pragma once

#include "app/core/instant.h"
#include "app/core/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tavelin {

struct XtreamVodInfo;
struct XtreamVodStream;

// One movie of a catalogue. A value: built once and shared; a changed copy is
// a new value.
struct Movie {
    QString streamId = QStringLiteral("0");
    QString name;
    Instant added = Instant::fromMillisecondsSinceEpoch(0, true);
    QString categoryId = QStringLiteral("0");
    double rating = 0;
    QString description;
    QString icon;
    QString cover;
    // ISO-8601 date-time, a bare date or a year, as the provider gave it.
    QString releaseDate;
    QString youtubeTrailer;
    QString director;
    QString actors;
    QString cast;
    QString genre;
    QString coverBig;
    std::optional<QString> containerExtension;
    std::optional<QString> backdropPath;
    // Present once the full details were loaded.
    std::optional<std::int64_t> tmdbId;

    static Movie fromXtream(const XtreamVodStream& row);
    // The full details of a get_vod_info reply. The reply's own stream id
    // wins; `requestedId` stands in when the panel sent none, so that the
    // details land on the movie that was asked for.
    static Movie fromVodInfo(const XtreamVodInfo& info, const std::optional<QString>& requestedId = std::nullopt);
    static Movie fromJson(const json::object& object);
    // Every key in a fixed order; absent optional fields as null.
    json::object toJson() const;

    bool operator==(const Movie&) const = default;
};

} // namespace tavelin

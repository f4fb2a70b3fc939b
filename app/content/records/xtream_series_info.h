/*
 * Holds the decoded reply for one series: seasons, details and episodes, filled by
 * decodeXtreamSeriesInfo. In the season and episode records a scalar is optional, so a value that
 * was not read stays distinct from zero or an empty text. Seasons and episode groups are separate
 * lists that nothing here links.
 */
#pragma once

#include "app/content/decoding/json_decoder.h"
#include "app/content/records/xtream_catalog_records.h"
#include "app/core/instant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavelin {

// episode_count is the number the panel states; it is not counted from the episodes decoded.
struct XtreamSeason {
    std::optional<Instant> air_date;
    std::optional<std::int64_t> episode_count;
    std::optional<std::int64_t> id;
    std::optional<QString> name;
    std::optional<QString> overview;
    std::optional<std::int64_t> season_number;
    std::optional<double> vote_average;
    std::optional<QString> cover;
    std::optional<QString> cover_big;

    bool operator==(const XtreamSeason&) const = default;
};

// The "info" of a series: the fields of a series row without its id.
struct XtreamSeriesInfoDetails : XtreamSeriesFields {
    // Also compares the XtreamSeriesFields base, so that type must stay comparable.
    bool operator==(const XtreamSeriesInfoDetails&) const = default;
};

// duration_secs and duration come from separate keys; neither is worked out from the other, so one
// may be present alone.
struct XtreamEpisodeInfo {
    std::optional<std::int64_t> tmdb_id;
    std::optional<Instant> release_date;
    std::optional<QString> plot;
    std::optional<std::int64_t> duration_secs;
    std::optional<QString> duration;
    std::optional<QString> movie_image;
    std::optional<std::int64_t> bitrate;
    std::optional<double> rating;
    std::optional<std::int64_t> season;
    std::optional<QString> cover_big;

    bool operator==(const XtreamEpisodeInfo&) const = default;
};

struct XtreamEpisode {
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> episode_num;
    std::optional<QString> title;
    std::optional<QString> container_extension;
    XtreamEpisodeInfo info;
    std::optional<QStringList> subtitles;
    std::optional<QString> custom_sid;
    std::optional<Instant> added;
    std::optional<std::int64_t> season;
    std::optional<QString> direct_source;

    bool operator==(const XtreamEpisode&) const = default;
};

// The reply of "get_series_info": seasons, details and the episodes by
// season key (kept as the panel's texts, in the reply's order).
struct XtreamSeriesInfo {
    QList<XtreamSeason> seasons;
    XtreamSeriesInfoDetails info;
    // A list of pairs rather than a map, so finding a season by its key means walking the list.
    QList<QPair<QString, QList<XtreamEpisode>>> episodes;
};

XtreamSeriesInfo decodeXtreamSeriesInfo(const json::value& root, JsonDecodeContext& context);

} // namespace tavelin

#pragma once

#include "app/core/instant.h"
#include "app/core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavelin {

// The "movie_data" of a get_vod_info reply.
struct XtreamMovieData {
    std::optional<std::int64_t> stream_id;
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<QString> year;
    // Seconds since 1970, as the panel sends them.
    std::optional<Instant> added;
    std::optional<std::int64_t> category_id;
    std::optional<QList<std::int64_t>> category_ids;
    QString container_extension;
    std::optional<QString> custom_sid;
    std::optional<QString> direct_source;

    json::object toKeyMap() const;
    bool operator==(const XtreamMovieData&) const = default;
};

// The "info" of a get_vod_info reply.
struct XtreamVodInfoDetails {
    std::optional<QString> kinopoisk_url;
    std::optional<std::int64_t> tmdb_id;
    std::optional<QString> name;
    std::optional<QString> o_name;
    std::optional<QString> cover_big;
    std::optional<QString> movie_image;
    std::optional<Instant> release_date;
    std::optional<std::int64_t> episode_run_time;
    std::optional<QString> youtube_trailer;
    std::optional<QString> director;
    std::optional<QString> actors;
    std::optional<QString> cast;
    std::optional<QString> description;
    std::optional<QString> plot;
    std::optional<QString> age;
    std::optional<QString> mpaa_rating;
    std::optional<std::int64_t> rating_count_kinopoisk;
    std::optional<QString> country;
    std::optional<QString> genre;
    std::optional<QStringList> backdrop_path;
    std::optional<std::int64_t> duration_secs;
    std::optional<QString> duration;
    std::optional<std::int64_t> bitrate;
    std::optional<double> rating;
    std::optional<Instant> releasedate;
    std::optional<json::array> subtitles;

    json::object toKeyMap() const;
    bool operator==(const XtreamVodInfoDetails&) const = default;
};

// A get_vod_info reply, read strictly: unlike the catalogue lists, a reply
// of the wrong shape is refused as a whole rather than read half-way.
struct XtreamVodInfo {
    XtreamVodInfoDetails info;
    XtreamMovieData movie_data;

    // Throws AppError when "info" or "movie_data" is not an object, a text
    // field holds anything but a text or null, container_extension is not a
    // text, a release date does not parse as ISO-8601, or "subtitles" is not
    // a list.
    static XtreamVodInfo fromJson(const json::object& object);
    json::object toKeyMap() const;

    bool operator==(const XtreamVodInfo&) const = default;
};

// A release date as the panels write it, made readable for the strict
// reader: an ISO-8601 date or date-time after year 1 stays as it is
// (trimmed); another text that starts with a year after 1 becomes that
// year's first of January; anything else gives none.
std::optional<QString> normalizeReleaseDate(const json::value& value);

} // namespace tavelin

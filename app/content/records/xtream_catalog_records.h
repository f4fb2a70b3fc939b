#pragma once

#include "app/content/decoding/json_decoder.h"
#include "app/core/instant.h"
#include "app/core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavelin {

// The rows of the panel's six catalogue replies, as the client hands them
// out. Every field is absent when the panel left it out or sent something
// unreadable; a row is never refused.

struct XtreamCategory {
    std::optional<std::int64_t> category_id;
    std::optional<QString> category_name;
    std::optional<std::int64_t> parent_id;

    json::object toKeyMap() const;
    bool operator==(const XtreamCategory&) const = default;
};

struct XtreamLiveStream {
    std::optional<std::int64_t> num;
    std::optional<QString> name;
    std::optional<QString> stream_type;
    std::optional<std::int64_t> stream_id;
    std::optional<QString> stream_icon;
    std::optional<QString> epg_channel_id;
    std::optional<Instant> added;
    std::optional<std::int64_t> custom_sid;
    std::optional<std::int64_t> tv_archive;
    std::optional<QString> direct_source;
    std::optional<std::int64_t> tv_archive_duration;
    std::optional<std::int64_t> category_id;
    std::optional<QList<std::int64_t>> category_ids;
    std::optional<QString> thumbnail;

    json::object toKeyMap() const;
    bool operator==(const XtreamLiveStream&) const = default;
};

struct XtreamVodStream {
    std::optional<std::int64_t> stream_id;
    std::optional<std::int64_t> num;
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<QString> year;
    std::optional<QString> stream_type;
    std::optional<QString> stream_icon;
    std::optional<double> rating;
    std::optional<double> rating_5based;
    std::optional<Instant> added;
    std::optional<std::int64_t> category_id;
    std::optional<QList<std::int64_t>> category_ids;
    std::optional<QString> container_extension;
    std::optional<QString> custom_sid;
    std::optional<QString> direct_source;

    json::object toKeyMap() const;
    bool operator==(const XtreamVodStream&) const = default;
};

// What a series row of the list and the details of one series share.
struct XtreamSeriesFields {
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<QString> year;
    std::optional<QString> cover;
    std::optional<QString> plot;
    std::optional<QString> cast;
    std::optional<QString> director;
    std::optional<QString> genre;
    // The release date as text: "YYYY-MM-DD" for a UTC midnight, else the
    // UTC instant with milliseconds ("2024-03-01T18:30:00.000Z").
    std::optional<QString> releaseDate;
    std::optional<Instant> last_modified;
    std::optional<double> rating;
    std::optional<double> rating_5based;
    std::optional<QStringList> backdrop_path;
    std::optional<QString> youtube_trailer;
    std::optional<std::int64_t> episode_run_time;
    std::optional<std::int64_t> category_id;
    std::optional<QList<std::int64_t>> category_ids;

    bool operator==(const XtreamSeriesFields&) const = default;
};

struct XtreamSeries : XtreamSeriesFields {
    std::optional<std::int64_t> num;
    std::optional<QString> stream_type;
    std::optional<std::int64_t> series_id;

    json::object toKeyMap() const;
    bool operator==(const XtreamSeries&) const = default;
};

// The release-date text of a series for a UTC instant.
QString xtreamReleaseDateText(const Instant& instant);

// Row decoders: the reply's root read as an object list at "$", each object
// that holds one of the row's keys a row at "$[i]". The three category
// replies share one.
QList<XtreamCategory> decodeXtreamCategories(const json::value& root, JsonDecodeContext& context);
QList<XtreamLiveStream> decodeXtreamLiveStreams(const json::value& root, JsonDecodeContext& context);
QList<XtreamVodStream> decodeXtreamVodStreams(const json::value& root, JsonDecodeContext& context);
QList<XtreamSeries> decodeXtreamSeries(const json::value& root, JsonDecodeContext& context);

// The same rows, with their remarks, straight from the reply's bytes: a list
// is read an item at a time and only the objects that become rows are kept
// (readObjectListReply), so a reply of a million tiny items stays small.
JsonDecodeResult<QList<XtreamCategory>> decodeXtreamCategoriesReply(QByteArrayView payload);
JsonDecodeResult<QList<XtreamLiveStream>> decodeXtreamLiveStreamsReply(QByteArrayView payload);
JsonDecodeResult<QList<XtreamVodStream>> decodeXtreamVodStreamsReply(QByteArrayView payload);
JsonDecodeResult<QList<XtreamSeries>> decodeXtreamSeriesReply(QByteArrayView payload);

// One row each, at `path`.
XtreamCategory decodeXtreamCategory(const json::object& row, JsonDecodeContext& context, const JsonPath& path);
XtreamLiveStream decodeXtreamLiveStream(const json::object& row, JsonDecodeContext& context, const JsonPath& path);
XtreamVodStream decodeXtreamVodStream(const json::object& row, JsonDecodeContext& context, const JsonPath& path);
XtreamSeries decodeXtreamSeriesRow(const json::object& row, JsonDecodeContext& context, const JsonPath& path);

} // namespace tavelin

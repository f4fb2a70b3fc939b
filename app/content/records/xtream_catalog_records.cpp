/*
 * Turns the panel's catalogue replies into typed rows, and rows back into JSON objects. There are
 * two routes in, an already parsed root or the raw bytes. Both drop objects that hold none of the
 * row type's keys and then run the same row decoder through decodeItems, so they differ in how
 * objects are collected, not in how fields are read. Field readers report into a
 * JsonDecodeContext: the caller's own on the parsed route, the reply's on the bytes route.
 */
#include "app/content/records/xtream_catalog_records.h"

#include "app/content/decoding/json_list_reply.h"
#include "app/content/decoding/record_json.h"
#include "app/content/records/xtream_series_fields.h"

#include <array>
#include <span>
#include <string_view>

namespace tavelin {
namespace {

using Keys = std::span<const std::string_view>;

// These tables decide which objects count as rows. A field that a decoder reads needs its key here
// too: an object holding only an unlisted key is dropped before decoding, and the field is lost
// with it.
constexpr auto kCategoryKeys = std::to_array<std::string_view>({"category_id", "category_name", "parent_id"});
constexpr auto kLiveKeys = std::to_array<std::string_view>({"num", "name", "stream_type", "stream_id", "stream_icon", "epg_channel_id", "added", "custom_sid",
    "tv_archive", "direct_source", "tv_archive_duration", "category_id", "category_ids", "thumbnail"});
constexpr auto kVodKeys = std::to_array<std::string_view>({"stream_id", "num", "name", "title", "year", "stream_type", "stream_icon", "rating", "rating_5based",
    "added", "category_id", "category_ids", "container_extension", "custom_sid", "direct_source"});
// The release date is listed under three spellings, so an object that holds just one of them still
// becomes a row.
constexpr auto kSeriesKeys = std::to_array<std::string_view>({"num", "name", "title", "year", "stream_type", "series_id", "cover", "plot", "cast", "director",
    "genre", "release_date", "releaseDate", "releasedate", "last_modified", "rating", "rating_5based", "backdrop_path",
    "youtube_trailer", "episode_run_time", "category_id", "category_ids"});

// A null value counts as a missing key, but any other value counts whatever its type: {"name":
// null} is dropped, while {"name": ""} and {"num": 0} are kept.
bool holdsAnyKey(const json::object& row, Keys keys)
{
    for (std::string_view key : keys) {
        const json::value* value = row.if_contains(json::string_view(key.data(), key.size()));
        if (value && !value->is_null()) return true;
    }
    return false;
}

// A reply gives a row for each of its objects (the items of a list, the
// values of an object of objects, an object sent in place of a list) that
// holds at least one of the row's keys. Anything else (an empty object, a
// panel's error object, an account-info object) would become a blank,
// unplayable title, and is left before a row is made for it: a row takes
// hundreds of bytes, an empty object three.
template <class Row, class DecodeRow>
QList<Row> decodeItems(const std::vector<JsonObjectItem>& items, JsonDecodeContext& context, DecodeRow decodeRow)
{
    QList<Row> rows;
    rows.reserve(static_cast<qsizetype>(items.size()));
    for (const JsonObjectItem& item : items) {
        // The path uses the index stored in the item, not the position in `rows`, so remarks still
        // point at the right object after filtering: if the item with index 1 was dropped, the
        // second row is decoded at $[2].
        const JsonPath path = JsonPath::root().index(item.index);
        rows.append(decodeRow(*item.object, context, path));
    }
    return rows;
}

// Route for a parsed reply: the objects are collected first and those without a known key erased
// afterwards. Remarks stay in the caller's context.
template <class Row, class DecodeRow>
QList<Row> decodeRows(const json::value& root, JsonDecodeContext& context, Keys keys, DecodeRow decodeRow)
{
    std::vector<JsonObjectItem> items = readObjectList(root, context, JsonPath::root());
    std::erase_if(items, [keys](const JsonObjectItem& item) { return !holdsAnyKey(*item.object, keys); });
    return decodeItems<Row>(items, context, decodeRow);
}

// Route for raw bytes: the key test goes to readObjectListReply as a filter, so nothing has to be
// erased here. It must get the same keys as decodeRows does for the row type, or the two routes
// would return different rows.
template <class Row, class DecodeRow>
JsonDecodeResult<QList<Row>> decodeReplyRows(QByteArrayView payload, Keys keys, DecodeRow decodeRow)
{
    JsonObjectListReply reply = readObjectListReply(payload, [keys](const json::object& row) { return holdsAnyKey(row, keys); });
    // Rows must be decoded before the diagnostics are taken, because decodeItems still reports
    // into reply.context; taken earlier, they would lack the remarks about single fields.
    QList<Row> rows = decodeItems<Row>(reply.items, reply.context, decodeRow);
    return JsonDecodeResult<QList<Row>>(std::move(rows), reply.context.takeDiagnostics());
}

// Absent and empty stay distinct: no list gives null, an empty list gives [], and the ids 3 and 7
// give [3, 7] in that order.
json::value idsOrNull(const std::optional<QList<std::int64_t>>& ids)
{
    if (!ids) return nullptr;
    json::array list;
    for (std::int64_t id : *ids) list.push_back(id);
    return list;
}

using recordjson::integerOrNull;
using recordjson::isoTimeOrNull;
using recordjson::realOrNull;
using recordjson::textListOrNull;
using recordjson::textOrNull;

} // namespace

// Shortens an exact UTC midnight to its date and keeps other instants in full. The short form is
// the ten-character text that the series details mapping recognises as a bare date, so a change to
// its shape changes how it is read back.
QString xtreamReleaseDateText(const Instant& instant)
{
    // Rebuilt from the epoch as UTC, so the text names the UTC day whatever zone the instant
    // carries; otherwise a UTC midnight could print as the evening before.
    const Instant utc = Instant::fromMillisecondsSinceEpoch(instant.millisecondsSinceEpoch(), true);
    const QString iso = utc.toIso8601();
    // A day has 86,400,000,000 microseconds, and a multiple of that is a UTC midnight. 2024-03-01
    // 00:00 is day 19783 with remainder 0 and gives "2024-03-01"; 18:30 that day leaves
    // 66,600,000,000 and keeps its time. Microseconds are tested so that half a millisecond past
    // midnight does not pass for midnight.
    const bool midnight = instant.microsecondsSinceEpoch() % (86400LL * 1000000) == 0;
    return midnight ? iso.left(iso.indexOf(u'T')) : iso;
}

XtreamCategory decodeXtreamCategory(const json::object& row, JsonDecodeContext& context, const JsonPath& path)
{
    XtreamCategory category;
    category.category_id = readInt(row, "category_id", context, path);
    category.category_name = readString(row, "category_name", context, path);
    category.parent_id = readInt(row, "parent_id", context, path);
    return category;
}

XtreamLiveStream decodeXtreamLiveStream(const json::object& row, JsonDecodeContext& context, const JsonPath& path)
{
    XtreamLiveStream stream;
    stream.num = readInt(row, "num", context, path);
    stream.name = readString(row, "name", context, path);
    stream.stream_type = readString(row, "stream_type", context, path);
    stream.stream_id = readInt(row, "stream_id", context, path);
    stream.stream_icon = readString(row, "stream_icon", context, path);
    stream.epg_channel_id = readString(row, "epg_channel_id", context, path);
    stream.added = readDateTime(row, "added", context, path);
    // Read as a number for live channels, while decodeXtreamVodStream reads the same key as text;
    // each type's toKeyMap writes it back in its own form.
    stream.custom_sid = readInt(row, "custom_sid", context, path);
    stream.tv_archive = readInt(row, "tv_archive", context, path);
    stream.direct_source = readString(row, "direct_source", context, path);
    stream.tv_archive_duration = readInt(row, "tv_archive_duration", context, path);
    stream.category_id = readInt(row, "category_id", context, path);
    // Takes the whole row instead of a key, so readCategoryIds decides what feeds the list.
    stream.category_ids = readCategoryIds(row, context, path);
    stream.thumbnail = readString(row, "thumbnail", context, path);
    return stream;
}

XtreamVodStream decodeXtreamVodStream(const json::object& row, JsonDecodeContext& context, const JsonPath& path)
{
    XtreamVodStream stream;
    stream.stream_id = readInt(row, "stream_id", context, path);
    stream.num = readInt(row, "num", context, path);
    stream.name = readString(row, "name", context, path);
    stream.title = readString(row, "title", context, path);
    stream.year = readString(row, "year", context, path);
    stream.stream_type = readString(row, "stream_type", context, path);
    stream.stream_icon = readString(row, "stream_icon", context, path);
    stream.rating = readDouble(row, "rating", context, path);
    stream.rating_5based = readDouble(row, "rating_5based", context, path);
    stream.added = readDateTime(row, "added", context, path);
    stream.category_id = readInt(row, "category_id", context, path);
    stream.category_ids = readCategoryIds(row, context, path);
    stream.container_extension = readString(row, "container_extension", context, path);
    stream.custom_sid = readString(row, "custom_sid", context, path);
    stream.direct_source = readString(row, "direct_source", context, path);
    return stream;
}

XtreamSeries decodeXtreamSeriesRow(const json::object& row, JsonDecodeContext& context, const JsonPath& path)
{
    XtreamSeries series;
    readXtreamSeriesFields(series, row, context, path);
    return series;
}

// Each public decoder pairs a key table with the row decoder of the same type. A mismatched pair
// would still compile, since the tables all convert to Keys, and would filter rows by the wrong
// keys.
QList<XtreamCategory> decodeXtreamCategories(const json::value& root, JsonDecodeContext& context)
{
    return decodeRows<XtreamCategory>(root, context, kCategoryKeys, decodeXtreamCategory);
}

QList<XtreamLiveStream> decodeXtreamLiveStreams(const json::value& root, JsonDecodeContext& context)
{
    return decodeRows<XtreamLiveStream>(root, context, kLiveKeys, decodeXtreamLiveStream);
}

QList<XtreamVodStream> decodeXtreamVodStreams(const json::value& root, JsonDecodeContext& context)
{
    return decodeRows<XtreamVodStream>(root, context, kVodKeys, decodeXtreamVodStream);
}

QList<XtreamSeries> decodeXtreamSeries(const json::value& root, JsonDecodeContext& context)
{
    return decodeRows<XtreamSeries>(root, context, kSeriesKeys, decodeXtreamSeriesRow);
}

// The pairs are the same as in the parsed-root decoders above; a change to one has to be made in
// both groups.
JsonDecodeResult<QList<XtreamCategory>> decodeXtreamCategoriesReply(QByteArrayView payload)
{
    return decodeReplyRows<XtreamCategory>(payload, kCategoryKeys, decodeXtreamCategory);
}

JsonDecodeResult<QList<XtreamLiveStream>> decodeXtreamLiveStreamsReply(QByteArrayView payload)
{
    return decodeReplyRows<XtreamLiveStream>(payload, kLiveKeys, decodeXtreamLiveStream);
}

JsonDecodeResult<QList<XtreamVodStream>> decodeXtreamVodStreamsReply(QByteArrayView payload)
{
    return decodeReplyRows<XtreamVodStream>(payload, kVodKeys, decodeXtreamVodStream);
}

JsonDecodeResult<QList<XtreamSeries>> decodeXtreamSeriesReply(QByteArrayView payload)
{
    return decodeReplyRows<XtreamSeries>(payload, kSeriesKeys, decodeXtreamSeriesRow);
}

// The keys are the same for every row: an absent field is written as null, not left out.
json::object XtreamCategory::toKeyMap() const
{
    json::object map;
    map["category_id"] = integerOrNull(category_id);
    map["category_name"] = textOrNull(category_name);
    map["parent_id"] = integerOrNull(parent_id);
    return map;
}

json::object XtreamLiveStream::toKeyMap() const
{
    json::object map;
    map["num"] = integerOrNull(num);
    map["name"] = textOrNull(name);
    map["stream_type"] = textOrNull(stream_type);
    map["stream_id"] = integerOrNull(stream_id);
    map["stream_icon"] = textOrNull(stream_icon);
    map["epg_channel_id"] = textOrNull(epg_channel_id);
    map["added"] = isoTimeOrNull(added);
    map["custom_sid"] = integerOrNull(custom_sid);
    map["tv_archive"] = integerOrNull(tv_archive);
    map["direct_source"] = textOrNull(direct_source);
    map["tv_archive_duration"] = integerOrNull(tv_archive_duration);
    map["category_id"] = integerOrNull(category_id);
    map["category_ids"] = idsOrNull(category_ids);
    map["thumbnail"] = textOrNull(thumbnail);
    return map;
}

json::object XtreamVodStream::toKeyMap() const
{
    json::object map;
    map["stream_id"] = integerOrNull(stream_id);
    map["num"] = integerOrNull(num);
    map["name"] = textOrNull(name);
    map["title"] = textOrNull(title);
    map["year"] = textOrNull(year);
    map["stream_type"] = textOrNull(stream_type);
    map["stream_icon"] = textOrNull(stream_icon);
    map["rating"] = realOrNull(rating);
    map["rating_5based"] = realOrNull(rating_5based);
    map["added"] = isoTimeOrNull(added);
    map["category_id"] = integerOrNull(category_id);
    map["category_ids"] = idsOrNull(category_ids);
    map["container_extension"] = textOrNull(container_extension);
    map["custom_sid"] = textOrNull(custom_sid);
    map["direct_source"] = textOrNull(direct_source);
    return map;
}

json::object XtreamSeries::toKeyMap() const
{
    json::object map;
    map["num"] = integerOrNull(num);
    map["name"] = textOrNull(name);
    map["title"] = textOrNull(title);
    map["year"] = textOrNull(year);
    map["stream_type"] = textOrNull(stream_type);
    map["series_id"] = integerOrNull(series_id);
    map["cover"] = textOrNull(cover);
    map["plot"] = textOrNull(plot);
    map["cast"] = textOrNull(cast);
    map["director"] = textOrNull(director);
    map["genre"] = textOrNull(genre);
    // Only this spelling is written, though three count as row keys on input. The field already
    // holds text, so a bare date stays a bare date.
    map["releaseDate"] = textOrNull(releaseDate);
    map["last_modified"] = isoTimeOrNull(last_modified);
    map["rating"] = realOrNull(rating);
    map["rating_5based"] = realOrNull(rating_5based);
    map["backdrop_path"] = textListOrNull(backdrop_path);
    map["youtube_trailer"] = textOrNull(youtube_trailer);
    map["episode_run_time"] = integerOrNull(episode_run_time);
    map["category_id"] = integerOrNull(category_id);
    map["category_ids"] = idsOrNull(category_ids);
    return map;
}

} // namespace tavelin

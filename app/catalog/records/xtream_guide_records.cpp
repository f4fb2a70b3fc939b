/*
 * Decodes the two guide replies from JSON into typed rows. Each decoder hands a row reader to
 * readListings, which finds the list under "epg_listings" and calls the reader for its objects;
 * the reader fills the shared fields through readCommonFields, then adds its own. The decode
 * context and the row's path travel along into the field reads.
 */
#include "app/catalog/records/xtream_guide_records.h"

namespace tavelin {
namespace {

// The fields both guide rows share, read in their order.
void readCommonFields(XtreamGuideEntryFields& row, const json::object& object, JsonDecodeContext& context, const JsonPath& path)
{
    row.id = readInt(object, "id", context, path);
    row.epg_id = readInt(object, "epg_id", context, path);
    row.title = readString(object, "title", context, path);
    row.lang = readString(object, "lang", context, path);
    row.start = readDateTime(object, "start", context, path);
    // The path says "end" whichever of the three keys held the value.
    if (const json::value* end = readAliased(object, {"end", "stop", "stop_timestamp"}, context, path)) {
        row.end = readDateTime(*end, context, path.member("end"));
    }
    row.description = readString(object, "description", context, path);
}

// A root that is not an object, or a null list, gives no rows. The path takes the index that came
// with the item, not the count of rows appended so far.
template <class Row, class ReadRow>
QList<Row> readListings(const json::value& root, JsonDecodeContext& context, ReadRow readRow)
{
    QList<Row> rows;
    if (!root.is_object()) return rows;
    const json::value& listings = jsonMember(root.get_object(), "epg_listings");
    if (listings.is_null()) return rows;
    const JsonPath path = JsonPath::root().member("epg_listings");
    for (const JsonObjectItem& item : readObjectList(listings, context, path)) {
        rows.append(readRow(*item.object, context, path.index(item.index)));
    }
    return rows;
}

// The first present, non-null value of the keys, in their order.
const json::value* firstPresent(const json::object& object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        const json::value& value = jsonMember(object, key);
        if (!value.is_null()) return &value;
    }
    return nullptr;
}

} // namespace

XtreamShortEpg decodeShortEpgReply(const json::value& root, JsonDecodeContext& context)
{
    return XtreamShortEpg{readListings<XtreamEpgListing>(root, context, [](const json::object& object, JsonDecodeContext& ctx, const JsonPath& path) {
        XtreamEpgListing row;
        readCommonFields(row, object, ctx, path);
        row.channel_id = readString(object, "channel_id", ctx, path);
        row.start_timestamp = readDateTime(object, "start_timestamp", ctx, path);
        row.stop_timestamp = readDateTime(object, "stop_timestamp", ctx, path);
        // The key order differs from that of the shared end field: a row with "end" 200 and "stop"
        // 100 gets end 200 and stop 100, while a row with only "end" gets 200 in both.
        if (const json::value* stop = firstPresent(object, {"stop", "end", "stop_timestamp"})) {
            row.stop = readDateTime(*stop, ctx, path.member("stop"));
        }
        return row;
    })};
}

XtreamDataTable decodeDataTableReply(const json::value& root, JsonDecodeContext& context)
{
    return XtreamDataTable{readListings<XtreamDataTableEntry>(root, context, [](const json::object& object, JsonDecodeContext& ctx, const JsonPath& path) {
        XtreamDataTableEntry row;
        readCommonFields(row, object, ctx, path);
        // Unlike the short guide, an id that yields no value becomes an empty text here, and the
        // two flags below fall back to false.
        row.channel_id = readString(object, "channel_id", ctx, path).value_or(QString());
        row.start_timestamp = readDateTime(object, "start_timestamp", ctx, path);
        row.stop_timestamp = readDateTime(object, "stop_timestamp", ctx, path);
        row.now_playing = readBool(object, "now_playing", ctx, path).value_or(false);
        row.has_archive = readBool(object, "has_archive", ctx, path).value_or(false);
        return row;
    })};
}

} // namespace tavelin

/*
 * Decodes the panel's two guide replies into rows, writes rows back as JSON and turns them into
 * programmes. Decoding keeps titles and descriptions as they were sent, and toKeyMap repeats them
 * that way; base64 is undone only when entryToProgramme builds a programme. Both row types share
 * the common fields and the listing loop, and differ in channel id, flags and the extra stop time.
 * A row without a title survives decoding but yields no programme.
 */
#include "app/content/records/xtream_guide_records.h"

#include "app/content/decoding/record_json.h"
#include "app/core/utf8.h"

#include <QByteArray>

#include <algorithm>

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
    // The end can arrive under three keys. Whichever is used, the value is read at the path of
    // "end", so a remark names that key and not the one sent.
    if (const json::value* end = readAliased(object, {"end", "stop", "stop_timestamp"}, context, path)) {
        row.end = readDateTime(*end, context, path.member("end"));
    }
    row.description = readString(object, "description", context, path);
}

// A root that is not an object, or a missing or null "epg_listings", gives an empty list without a
// remark. Unlike the catalogue decoders this has no key filter, so an empty object still becomes a
// row.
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
        // The pointer leads into `object` and is valid only while that object lives unchanged.
        if (!value.is_null()) return &value;
    }
    return nullptr;
}

// Keys and values both guide entries start with, in the reply's order.
void writeEntryFields(json::object& map, const XtreamGuideEntryFields& entry, json::value channelId, const std::optional<Instant>& startTimestamp,
    const std::optional<Instant>& stopTimestamp)
{
    using namespace recordjson;
    map["id"] = integerOrNull(entry.id);
    map["epg_id"] = integerOrNull(entry.epg_id);
    map["title"] = textOrNull(entry.title);
    map["lang"] = textOrNull(entry.lang);
    map["start"] = isoTimeOrNull(entry.start);
    map["end"] = isoTimeOrNull(entry.end);
    map["description"] = textOrNull(entry.description);
    // Passed in ready-made because the row types differ: a listing's missing channel id is null, a
    // table entry's is an empty string.
    map["channel_id"] = std::move(channelId);
    map["start_timestamp"] = isoTimeOrNull(startTimestamp);
    map["stop_timestamp"] = isoTimeOrNull(stopTimestamp);
}

// Counts letters, numbers, marks, punctuation, spaces and the nine ASCII symbols as readable.
// Other symbols, such as the euro sign, do not count. decodeBase64Text uses the share of readable
// characters to judge its guess.
bool isGuidePrintable(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        break;
    }
    // Tab and line breaks are control characters by category, so the switch above misses them and
    // this test lets them in.
    if (QChar::isSpace(codePoint)) return true;
    switch (codePoint) {
    case U'$':
    case U'+':
    case U'<':
    case U'=':
    case U'>':
    case U'^':
    case U'`':
    case U'|':
    case U'~':
        return true;
    default:
        return false;
    }
}

// The programme of either kind of entry, once its end is chosen.
std::optional<EpgProgram> entryToProgramme(const XtreamGuideEntryFields& entry, const std::optional<Instant>& startTimestamp,
    std::optional<Instant> endTime)
{
    if (!entry.title) return std::nullopt;
    EpgProgram programme;
    // An empty title decodes to no value and is kept as it is, so it still makes a programme; an
    // empty description becomes absent.
    programme.title = decodeBase64Text(entry.title).value_or(*entry.title);
    programme.description = decodeBase64Text(entry.description);
    programme.startTime = startTimestamp ? startTimestamp : entry.start;
    programme.endTime = std::move(endTime);
    return programme;
}

} // namespace

json::object XtreamEpgListing::toKeyMap() const
{
    json::object map;
    writeEntryFields(map, *this, recordjson::textOrNull(channel_id), start_timestamp, stop_timestamp);
    map["stop"] = recordjson::isoTimeOrNull(stop);
    return map;
}

json::object XtreamDataTableEntry::toKeyMap() const
{
    json::object map;
    writeEntryFields(map, *this, toJsonString(channel_id), start_timestamp, stop_timestamp);
    map["now_playing"] = now_playing;
    map["has_archive"] = has_archive;
    return map;
}

// Uses the same key that readListings looks for; without rows the key is still written, with an
// empty array.
template <class Listings>
json::object listingsMap(const Listings& listings)
{
    json::array list;
    list.reserve(static_cast<std::size_t>(listings.size()));
    for (const auto& listing : listings) list.push_back(listing.toKeyMap());
    json::object map;
    map["epg_listings"] = std::move(list);
    return map;
}

json::object XtreamShortEpg::toKeyMap() const { return listingsMap(listings); }
json::object XtreamDataTable::toKeyMap() const { return listingsMap(listings); }

std::optional<EpgProgram> listingToProgramme(const XtreamEpgListing& listing)
{
    // The order is stop_timestamp, end, stop: with end 20:00, stop 20:05 and no timestamp, the
    // programme ends at 20:00.
    std::optional<Instant> end = listing.stop_timestamp ? listing.stop_timestamp : listing.end ? listing.end : listing.stop;
    return entryToProgramme(listing, listing.start_timestamp, std::move(end));
}

std::optional<EpgProgram> tableEntryToProgramme(const XtreamDataTableEntry& entry)
{
    return entryToProgramme(entry, entry.start_timestamp, entry.stop_timestamp ? entry.stop_timestamp : entry.end);
}

QList<EpgProgram> tableToProgrammes(const XtreamDataTable& table)
{
    QList<EpgProgram> programmes;
    for (const XtreamDataTableEntry& entry : table.listings) {
        if (std::optional<EpgProgram> programme = tableEntryToProgramme(entry)) programmes.append(std::move(*programme));
    }
    return programmes;
}

EpgData shortEpgToEpgData(const XtreamShortEpg& shortEpg, const QString& channelId, const QString& channelName)
{
    EpgData data;
    data.channelId = channelId;
    data.channelName = channelName;
    for (const XtreamEpgListing& listing : shortEpg.listings) {
        if (std::optional<EpgProgram> programme = listingToProgramme(listing)) data.programs.append(std::move(*programme));
    }
    // Judged after conversion: three listings without titles leave programs empty, so this is
    // false although the reply had rows.
    data.hasEpgData = !data.programs.isEmpty();
    return data;
}

// Guesses whether guide text is base64 and returns the input, untrimmed, when a check fails.
// Absent or empty input gives no value. "TmV3cw==" has 8 characters, passes the hint test by its
// "=", decodes to four readable bytes and returns "News".
std::optional<QString> decodeBase64Text(const std::optional<QString>& text)
{
    if (!text || text->isEmpty()) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return text;
    // Short plain words can be valid base64 by accident: "News" has four legal characters and
    // would decode to three bytes. Below 12 characters a digit, "=", "+" or "/" is therefore
    // required before decoding is tried.
    if (trimmed.size() < 12) {
        const bool hinted = std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
            return c == u'=' || c == u'+' || c == u'/' || (c >= u'0' && c <= u'9');
        });
        if (!hinted) return text;
    }
    // Anything outside ASCII is not base64.
    for (QChar c : trimmed) {
        if (c.unicode() > 0x7f) return text;
    }
    // Abort mode refuses illegal characters, such as the spaces in an ordinary title; Qt's default
    // would skip them and decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return text;
    const Utf8DecodeResult utf8 = decodeUtf8Strict(*decoded);
    if (!utf8.ok() || utf8.text.isEmpty()) return text;

    qsizetype total = 0;
    qsizetype printable = 0;
    for (char32_t codePoint : utf8.text.toUcs4()) {
        // A single replacement character, DEL or control other than tab, newline and carriage
        // return rejects the whole result, however readable the rest is.
        if (codePoint == 0xFFFD || codePoint == 0x7F || (codePoint < 0x20 && codePoint != u'\t' && codePoint != u'\n' && codePoint != u'\r')) {
            return text;
        }
        ++total;
        if (isGuidePrintable(codePoint)) ++printable;
    }
    // At least 90% must be readable, tested in whole numbers: 18 of 20 compares 180 < 180 and is
    // accepted, 17 of 20 compares 170 < 180 and the original text is returned.
    if (printable * 10 < total * 9) return text;
    return utf8.text.trimmed();
}

XtreamShortEpg decodeShortEpgReply(const json::value& root, JsonDecodeContext& context)
{
    return XtreamShortEpg{readListings<XtreamEpgListing>(root, context, [](const json::object& object, JsonDecodeContext& ctx, const JsonPath& path) {
        XtreamEpgListing row;
        readCommonFields(row, object, ctx, path);
        row.channel_id = readString(object, "channel_id", ctx, path);
        row.start_timestamp = readDateTime(object, "start_timestamp", ctx, path);
        row.stop_timestamp = readDateTime(object, "stop_timestamp", ctx, path);
        // Looks for "stop" first, where the common end time lists "end" first. A listing that
        // sends only "end" gets that value in stop as well.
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
        // Table entries have no absent state for the channel id or the two flags: a missing one
        // becomes an empty string or false.
        row.channel_id = readString(object, "channel_id", ctx, path).value_or(QString());
        row.start_timestamp = readDateTime(object, "start_timestamp", ctx, path);
        row.stop_timestamp = readDateTime(object, "stop_timestamp", ctx, path);
        row.now_playing = readBool(object, "now_playing", ctx, path).value_or(false);
        row.has_archive = readBool(object, "has_archive", ctx, path).value_or(false);
        return row;
    })};
}

} // namespace tavelin

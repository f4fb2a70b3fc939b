#pragma once

#include "app/content/decoding/json_decoder.h"
#include "app/content/records/epg_data.h"
#include "app/core/instant.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavelin {

// The fields both guide replies' entries start with.
struct XtreamGuideEntryFields {
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> epg_id;
    std::optional<QString> title;
    std::optional<QString> lang;
    std::optional<Instant> start;
    // The first present of "end", "stop", "stop_timestamp".
    std::optional<Instant> end;
    std::optional<QString> description;

    bool operator==(const XtreamGuideEntryFields&) const = default;
};

// One entry of a channel's short guide ("get_short_epg").
struct XtreamEpgListing : XtreamGuideEntryFields {
    std::optional<QString> channel_id;
    std::optional<Instant> start_timestamp;
    std::optional<Instant> stop_timestamp;
    // The first present of "stop", "end", "stop_timestamp".
    std::optional<Instant> stop;

    // The listing with its reply keys; times as ISO-8601 text, missing values null.
    json::object toKeyMap() const;
    bool operator==(const XtreamEpgListing&) const = default;
};

struct XtreamShortEpg {
    QList<XtreamEpgListing> listings;

    // {"epg_listings": [listing maps]}
    json::object toKeyMap() const;
};

// One entry of a channel's guide table ("get_simple_data_table").
struct XtreamDataTableEntry : XtreamGuideEntryFields {
    QString channel_id;
    std::optional<Instant> start_timestamp;
    std::optional<Instant> stop_timestamp;
    bool now_playing = false;
    bool has_archive = false;

    json::object toKeyMap() const;
    bool operator==(const XtreamDataTableEntry&) const = default;
};

struct XtreamDataTable {
    QList<XtreamDataTableEntry> listings;

    json::object toKeyMap() const;
};

// Both replies are objects with the rows under "epg_listings"; any other
// root gives no rows.
XtreamShortEpg decodeShortEpgReply(const json::value& root, JsonDecodeContext& context);
XtreamDataTable decodeDataTableReply(const json::value& root, JsonDecodeContext& context);

// A guide entry as a programme: none without a title. Titles and
// descriptions that panels send base64-encoded are decoded. A short-guide
// entry ends at stop_timestamp, else end, else stop; a table entry at
// stop_timestamp, else end. Both start at start_timestamp, else start.
std::optional<EpgProgram> listingToProgramme(const XtreamEpgListing& listing);
std::optional<EpgProgram> tableEntryToProgramme(const XtreamDataTableEntry& entry);
// The programmes of every entry that makes one, in reply order.
QList<EpgProgram> tableToProgrammes(const XtreamDataTable& table);
EpgData shortEpgToEpgData(const XtreamShortEpg& shortEpg, const QString& channelId, const QString& channelName);

// The text a panel sent base64-encoded, decoded, or the text unchanged when
// it does not read as such: too short and without a base64 hint (=, +, / or
// a digit), not base64, not UTF-8, holding U+FFFD or control characters, or
// less than nine in ten code points readable (letters, numbers, marks,
// blanks, punctuation and $+<=>^`|~). None only for a missing or empty text.
std::optional<QString> decodeBase64Text(const std::optional<QString>& text);

} // namespace tavelin

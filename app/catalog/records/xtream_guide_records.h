#pragma once

#include "app/catalog/decoding/json_decoder.h"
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

    bool operator==(const XtreamEpgListing&) const = default;
};

struct XtreamShortEpg {
    QList<XtreamEpgListing> listings;
};

// One entry of a channel's guide table ("get_simple_data_table").
struct XtreamDataTableEntry : XtreamGuideEntryFields {
    QString channel_id;
    std::optional<Instant> start_timestamp;
    std::optional<Instant> stop_timestamp;
    bool now_playing = false;
    bool has_archive = false;

    bool operator==(const XtreamDataTableEntry&) const = default;
};

struct XtreamDataTable {
    QList<XtreamDataTableEntry> listings;
};

// Both replies are objects with the rows under "epg_listings"; any other
// root gives no rows.
XtreamShortEpg decodeShortEpgReply(const json::value& root, JsonDecodeContext& context);
XtreamDataTable decodeDataTableReply(const json::value& root, JsonDecodeContext& context);

} // namespace tavelin

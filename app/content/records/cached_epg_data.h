#pragma once

#include "app/content/records/epg_data.h"
#include "app/core/instant.h"
#include "app/core/json.h"

namespace tavelin {

// A channel's guide as kept in the catalogue cache, with the time it was
// written: {"epgData": EpgData, "cachedAt": milliseconds}.
struct CachedEpgData {
    static inline const QString kRecordTypeName = QStringLiteral("CachedEpgData");
    EpgData epgData;
    Instant cachedAt;

    // A "cachedAt" that is missing or not a whole number (or its text) reads
    // as the epoch. Raises AppError when "epgData" is not an object or the
    // time lies beyond ±8,640,000,000,000,000 ms: the entry is unreadable.
    static CachedEpgData fromJson(const json::object& object);
    json::object toJson() const;
};

} // namespace tavelin

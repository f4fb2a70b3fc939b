#pragma once

#include "app/content/records/cached_epg_data.h"
#include "app/content/records/epg_data.h"
#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/content/records/stream_type.h"
#include "app/core/instant.h"
#include "app/core/json.h"

#include <QString>

#include <optional>

namespace tavelin {

// The envelopes in which the catalogue cache keeps its entries: the record,
// the account key of the account that wrote it ("accountId") and when it was
// cached, in whole milliseconds.
//
// Reading: "accountId" is the value's text ("" when absent); "cachedAt" is a
// number (truncated) or a text holding one, and `readAt` (the time of
// reading) when absent or unreadable. An entry without its record object,
// or with a "cachedAt" beyond the representable range, is unreadable: the
// reader throws AppError.

struct CachedMovie {
    static inline const QString kRecordTypeName = QStringLiteral("CachedMovie");
    Movie movie;
    QString accountId;
    Instant cachedAt;

    static CachedMovie fromJson(const json::object& object, std::optional<Instant> readAt = std::nullopt);
    json::object toJson() const;
};

struct CachedSeries {
    static inline const QString kRecordTypeName = QStringLiteral("CachedSeries");
    Series series;
    QString accountId;
    Instant cachedAt;

    static CachedSeries fromJson(const json::object& object, std::optional<Instant> readAt = std::nullopt);
    json::object toJson() const;
};

struct CachedLiveStream {
    static inline const QString kRecordTypeName = QStringLiteral("CachedLiveStream");
    LiveStream liveStream;
    QString accountId;
    Instant cachedAt;

    static CachedLiveStream fromJson(const json::object& object, std::optional<Instant> readAt = std::nullopt);
    json::object toJson() const;
};

struct CachedMediaCategory {
    static inline const QString kRecordTypeName = QStringLiteral("CachedMediaCategory");
    MediaCategory category;
    QString accountId;
    Instant cachedAt;
    // Read back by name; any other value reads as a movie category.
    CategoryType type = CategoryType::movie;

    static CachedMediaCategory fromJson(const json::object& object, std::optional<Instant> readAt = std::nullopt);
    json::object toJson() const;
};

// The record type names of the catalogue boxes and of the signature boxes.
inline const QString kListSignatureTypeName = QStringLiteral("ListSignature");

// Milliseconds since the epoch as stored: the floor of the microseconds / 1000.
std::int64_t storedMillis(const Instant& time);
// The JSON text of an entry.
QString entryText(const json::object& entry);

} // namespace tavelin

#pragma once

#include "app/core/clock.h"
#include "app/core/instant.h"
#include "app/core/json.h"
#include "app/kit/telemetry/analytics_service.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavelin {

// The small usage profile kept on this device.
struct AnalyticsProfile {
    QString anonId;
    Instant firstOpenAt;
    Instant lastOpenAt;
    std::int64_t appOpenCount = 0;
    std::int64_t totalWatchSeconds = 0;
    std::int64_t meaningfulWatchCount = 0;
    QMap<QString, std::int64_t> watchSecondsByType;
    QMap<QString, std::int64_t> screenSecondsByName;
    std::int64_t searchCount = 0;
    std::int64_t favoriteToggleCount = 0;
    std::int64_t iptvAccountCount = 0;
    std::int64_t schemaVersion = 1;

    bool operator==(const AnalyticsProfile&) const = default;

    static inline const QString kRecordTypeName = QStringLiteral("AnalyticsProfile");

    // A new profile at `now`: both open times now, every counter 0.
    static AnalyticsProfile created(const QString& anonId, const Instant& now);

    // The stored form, keys in their fixed order.
    json::object toJson() const;
    // Reads a stored profile: missing counters are 0, a missing version is 1,
    // missing or unreadable open times are `now`. A value of the wrong kind
    // throws AppError.
    static AnalyticsProfile fromJson(const json::object& object, const Instant& now);
    // The reader of the record store: "now" is the system's.
    static AnalyticsProfile fromJson(const json::object& object);
};

// The profile after one event, or none when the event leaves nothing to store
// (an unknown event, or one whose condition does not hold).
std::optional<AnalyticsProfile> applyAnalyticsEvent(const AnalyticsProfile& profile, const QString& eventName,
    const AnalyticsParams& parameters, const Instant& now);

// An event parameter as a whole number: integers unchanged, other numbers cut
// toward zero, texts read as decimal integers (0 when they are not), anything
// else 0.
std::int64_t lenientAnalyticsInt(const QVariant& value);

} // namespace tavelin

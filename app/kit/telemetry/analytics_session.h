#pragma once

#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/kit/telemetry/composite_analytics.h"

#include <QCoroTask>

#include <memory>

namespace tavelin {

class AnalyticsIdentityStore;
class AnalyticsProfileStore;

// Start-up's analytics: the anonymous id, the consent, the stored profile
// (made on a first run), the on-device and telemetry sinks, collection set to
// consent AND the remote analytics switch, and the session announcement
// started without waiting.
QCoro::Task<std::shared_ptr<CompositeAnalytics>> startAnalyticsSession(std::shared_ptr<AppLogger> logger,
    std::shared_ptr<AnalyticsIdentityStore> identity, std::shared_ptr<AnalyticsProfileStore> profiles,
    bool remoteAnalyticsEnabled, std::shared_ptr<Clock> clock = systemClock());

// The user id, the user properties "platform" and "app_flavor", "app_first_open"
// on a first run and "app_open" with the open count. A failure stops it and is logged.
QCoro::Task<> announceAnalyticsSession(std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<AppLogger> logger,
    QString anonymousId, bool firstRun, std::int64_t openCount);

} // namespace tavelin

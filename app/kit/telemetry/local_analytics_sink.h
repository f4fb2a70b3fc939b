#pragma once

#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/serial_queue.h"
#include "app/kit/telemetry/analytics_service.h"

#include <memory>

namespace tavelin {

class AnalyticsProfileStore;

// Keeps the on-device usage profile up to date from the events that pass the
// collection switches. Updates run one after the other in call order, each on
// the profile the one before it stored; a failed update is logged and the
// next one goes on.
class LocalAnalyticsSink final : public AnalyticsService {
public:
    LocalAnalyticsSink(std::shared_ptr<AnalyticsProfileStore> store, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<Clock> clock = systemClock());

    // Resumes once this event's update is stored.
    QCoro::Task<> logEvent(QString name, AnalyticsParams parameters = {}) override;
    QCoro::Task<> logScreenView(QString) override { co_return; }
    QCoro::Task<> setUserId(QString) override { co_return; }
    QCoro::Task<> setUserProperty(QString, QString) override { co_return; }
    QCoro::Task<> setAnalyticsCollectionEnabled(bool enabled) override;

private:
    QCoro::Task<> update(QString name, AnalyticsParams parameters);

    std::shared_ptr<AnalyticsProfileStore> store_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<Clock> clock_;
    bool enabled_ = true;
    SerialQueue queue_;
};

} // namespace tavelin

#pragma once

#include "app/core/app_logger.h"
#include "app/kit/telemetry/analytics_service.h"

#include <memory>

namespace tavelin {

class AnalyticsLogService;

// Forwards to our own analytics service (platform/telemetry) within the
// limits of a hosted analytics service: event names of at most 40 characters,
// texts of at most 100 (masked first), truth values as texts. A failure is logged and not
// passed on.
class TelemetryAnalyticsSink final : public AnalyticsService {
public:
    static constexpr qsizetype kMaxEventNameLength = 40;
    static constexpr qsizetype kMaxValueLength = 100;

    TelemetryAnalyticsSink(std::shared_ptr<AnalyticsLogService> service, std::shared_ptr<AppLogger> logger);

    QCoro::Task<> logEvent(QString name, AnalyticsParams parameters = {}) override;
    QCoro::Task<> logScreenView(QString screenName) override;
    QCoro::Task<> setUserId(QString id) override;
    QCoro::Task<> setUserProperty(QString name, QString value) override;
    QCoro::Task<> setAnalyticsCollectionEnabled(bool enabled) override;

    // Entries without a value dropped, numbers unchanged, truth values as
    // "true"/"false", everything else as its text, masked and then cut to 100
    // characters.
    static AnalyticsParams cleanParameters(const AnalyticsParams& parameters);

private:
    void sendEvent(const QString& name, const AnalyticsParams& parameters) const;
    void sendScreenView(const QString& screenName) const;
    void sendUserId(const QString& id) const;
    void sendUserProperty(const QString& name, const QString& value) const;
    void sendCollectionEnabled(bool enabled) const;
    template <class Call>
    void guarded(const QString& failurePrefix, Call&& call) const;

    std::shared_ptr<AnalyticsLogService> service_;
    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin

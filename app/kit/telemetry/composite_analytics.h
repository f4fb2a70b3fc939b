#pragma once

#include "app/kit/telemetry/analytics_service.h"

#include <memory>
#include <vector>

namespace tavelin {

// Fans every call out to its sinks (the on-device sink first). Events, screen
// views and user properties pass only while collection is enabled; the user
// id always passes.
class CompositeAnalytics final : public AnalyticsService {
public:
    CompositeAnalytics(std::vector<std::shared_ptr<AnalyticsService>> sinks, bool enabled);

    QCoro::Task<> logEvent(QString name, AnalyticsParams parameters = {}) override;
    QCoro::Task<> logScreenView(QString screenName) override;
    QCoro::Task<> setUserId(QString id) override;
    QCoro::Task<> setUserProperty(QString name, QString value) override;
    QCoro::Task<> setAnalyticsCollectionEnabled(bool enabled) override;

    bool isCollectionEnabled() const { return enabled_; }
    const std::vector<std::shared_ptr<AnalyticsService>>& sinks() const { return sinks_; }

private:
    template <class Call>
    std::vector<QCoro::Task<>> callAll(Call call) const;
    std::vector<QCoro::Task<>> eventCalls(const QString& name, const AnalyticsParams& parameters) const;
    std::vector<QCoro::Task<>> screenViewCalls(const QString& screenName) const;
    std::vector<QCoro::Task<>> userIdCalls(const QString& id) const;
    std::vector<QCoro::Task<>> userPropertyCalls(const QString& name, const QString& value) const;
    std::vector<QCoro::Task<>> collectionCalls(bool enabled) const;

    std::vector<std::shared_ptr<AnalyticsService>> sinks_;
    bool enabled_;
};

} // namespace tavelin

#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

namespace tavelin {

// Event parameters: a name and a value of any kind; a null value counts as no value.
using AnalyticsParams = QVariantMap;

// How every part of the program reports usage. No operation fails to its caller.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    virtual QCoro::Task<> logEvent(QString name, AnalyticsParams parameters = {}) = 0;
    virtual QCoro::Task<> logScreenView(QString screenName) = 0;
    virtual QCoro::Task<> setUserId(QString id) = 0;
    virtual QCoro::Task<> setUserProperty(QString name, QString value) = 0;
    virtual QCoro::Task<> setAnalyticsCollectionEnabled(bool enabled) = 0;
};

// Stands in when the analytics session could not start: does nothing.
class NoopAnalytics final : public AnalyticsService {
public:
    QCoro::Task<> logEvent(QString, AnalyticsParams) override { co_return; }
    QCoro::Task<> logScreenView(QString) override { co_return; }
    QCoro::Task<> setUserId(QString) override { co_return; }
    QCoro::Task<> setUserProperty(QString, QString) override { co_return; }
    QCoro::Task<> setAnalyticsCollectionEnabled(bool) override { co_return; }
};

} // namespace tavelin

/*
 * Stores analytics calls in public fields instead of sending them on. The overrides are coroutines
 * without a suspension of their own, and a QCoro task starts at once, so the record is there when
 * the call returns, awaited or not. Events, screen views and user properties pile up in call
 * order, while the user id and the collection switch keep their latest value.
 */
#pragma once

#include "app/kit/telemetry/analytics_service.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>

namespace tavelin::testing {

// An analytics sink that keeps every call, for tests to read.
class RecordingAnalytics final : public AnalyticsService {
public:
    struct Event {
        QString name;
        AnalyticsParams parameters;
    };

    QCoro::Task<> logEvent(QString name, AnalyticsParams parameters = {}) override
    {
        events.append({name, parameters});
        co_return;
    }
    QCoro::Task<> logScreenView(QString screenName) override
    {
        screenViews.append(screenName);
        co_return;
    }
    QCoro::Task<> setUserId(QString id) override
    {
        userId = id;
        co_return;
    }
    QCoro::Task<> setUserProperty(QString name, QString value) override
    {
        userProperties.append({name, value});
        co_return;
    }
    QCoro::Task<> setAnalyticsCollectionEnabled(bool enabled) override
    {
        collectionEnabled = enabled;
        co_return;
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const Event& event : events) names.append(event.name);
        return names;
    }

    QList<Event> events;
    QStringList screenViews;
    // Empty until setUserId is called, which tells "never set" from "set to an empty string".
    std::optional<QString> userId;
    QList<QPair<QString, QString>> userProperties;
    // Likewise, no value means the switch was never touched, which differs from false.
    std::optional<bool> collectionEnabled;
};

} // namespace tavelin::testing

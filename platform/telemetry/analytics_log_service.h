#pragma once

#include <QString>
#include <QVariantMap>

namespace tavelin {

// The analytics service: events with parameters, screen views, the user id
// and user properties. While collection is off no event or screen view is
// kept; the user id and properties are still remembered for later events.
// Operations throw TelemetryError when the log cannot be written.
class AnalyticsLogService {
public:
    virtual ~AnalyticsLogService() = default;

    virtual void logEvent(const QString& name, const QVariantMap& parameters) = 0;
    virtual void logScreenView(const QString& screenName) = 0;
    virtual void setUserId(const QString& id) = 0;
    virtual void setUserProperty(const QString& name, const QString& value) = 0;
    virtual void setCollectionEnabled(bool enabled) = 0;
    virtual bool isCollectionEnabled() const = 0;
};

} // namespace tavelin

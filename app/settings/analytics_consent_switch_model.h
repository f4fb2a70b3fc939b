#pragma once

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/task_tracker.h"
#endif

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class AnalyticsConsentController;

// The consent switch of the desktop settings: its own controller, made
// through the container, loaded at once and closed with the switch. The
// desktop switch never asks before it turns collection off.
class AnalyticsConsentSwitchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY enabledChanged)

public:
    explicit AnalyticsConsentSwitchModel(QObject* parent = nullptr);
    AnalyticsConsentSwitchModel(std::shared_ptr<AnalyticsConsentController> controller, QObject* parent = nullptr);
    ~AnalyticsConsentSwitchModel() override;

    bool isEnabled() const;
    Q_INVOKABLE void setEnabled(bool enabled);

    QCoro::Task<> whenIdle() { return tasks_.whenIdle(); }

Q_SIGNALS:
    void enabledChanged();
    // The choice could not be kept; the switch is back as it was.
    void saveFailed();

private:
    std::shared_ptr<AnalyticsConsentController> controller_;
    TaskTracker tasks_;
};

} // namespace tavelin

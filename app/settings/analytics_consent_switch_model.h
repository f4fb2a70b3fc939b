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
class DialogService;

// The consent switch of the settings: its own controller, made through the
// container, loaded at once and closed with the switch. The desktop switch
// never asks before it turns collection off; the compact one asks first.
class AnalyticsConsentSwitchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool compact MEMBER compact_ NOTIFY compactChanged)

public:
    explicit AnalyticsConsentSwitchModel(QObject* parent = nullptr);
    AnalyticsConsentSwitchModel(
        std::shared_ptr<AnalyticsConsentController> controller, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~AnalyticsConsentSwitchModel() override;

    bool isEnabled() const;
    // In the compact form, turning it off is asked first; a dialog closed
    // any other way than by its confirm button changes nothing.
    Q_INVOKABLE void setEnabled(bool enabled);

    QCoro::Task<> whenIdle() { return tasks_.whenIdle(); }

Q_SIGNALS:
    void enabledChanged();
    void compactChanged();
    // The choice could not be kept; the switch is back as it was.
    void saveFailed();

private:
    std::shared_ptr<AnalyticsConsentController> controller_;
    std::shared_ptr<DialogService> dialogs_;
    bool compact_ = false;
    TaskTracker tasks_;
};

} // namespace tavelin

/*
 * Reduces Qt's application states to one foreground flag and passes the states and the quit on as
 * signals. Registration connects the observer first, then feeds it the current state through the
 * same method that later changes use.
 */
#include "app/kit/lifecycle/app_lifecycle_observer.h"

#include <QGuiApplication>

namespace tavelin {

void AppLifecycleObserver::setApplicationState(Qt::ApplicationState state)
{
    const bool foreground = state == Qt::ApplicationActive;
    // Going from inactive to suspended leaves the flag false, so only applicationStateChanged is
    // emitted.
    if (foreground != foreground_) {
        foreground_ = foreground;
        Q_EMIT foregroundChanged(foreground_);
    }
    Q_EMIT applicationStateChanged(state);
}

void AppLifecycleObserver::setDetached()
{
    Q_EMIT detached();
}

void registerAppLifecycleObserver(AppLifecycleObserver& observer)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, &observer, &AppLifecycleObserver::setApplicationState);
    QObject::connect(app, &QCoreApplication::aboutToQuit, &observer, &AppLifecycleObserver::setDetached);
    observer.setApplicationState(app->applicationState());
}

} // namespace tavelin

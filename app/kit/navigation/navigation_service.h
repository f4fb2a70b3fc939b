#pragma once

#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/scheduler.h"
#include "app/core/stopwatch.h"
#include "app/kit/navigation/navigator_observer.h"
#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/page_visibility.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/completion.h"
#include <QCoroTask>
#endif
#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace tavelin {

class AppLifecycleObserver;
class PageLifecycleHost;

// Every screen is a named route on one stack, kept here and shown by one
// StackView (AppNavigator.qml), which follows the signals below. Push, go as
// root and replace log their failures and never throw. For a short moment
// after a page was popped new navigation is ignored, so that a second click
// during the closing transition opens nothing.
class NavigationService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool navigationEnabled READ isNavigationEnabled NOTIFY navigationEnabledChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString topRoute READ topRoute NOTIFY stackChanged)

public:
    NavigationService(std::shared_ptr<AppLogger> logger, std::shared_ptr<AppLifecycleObserver> lifecycle = nullptr,
        std::shared_ptr<Clock> clock = systemClock(), std::shared_ptr<Scheduler> scheduler = systemScheduler(), QObject* parent = nullptr);
    ~NavigationService() override;

    // The timers of the navigation, for the pages' own delays.
    const std::shared_ptr<Scheduler>& scheduler() const { return scheduler_; }

    // A later entry with the same name replaces an earlier one.
    void registerRoutes(const RouteTable& table);
    // Whether the table holds the route; a page offers a way only to a
    // route the program has.
    bool hasRoute(const QString& name) const;

    // Each completes when the route it put on the stack leaves it.
    QCoro::Task<> push(QString name, QVariant arguments = {}, bool force = false);
    QCoro::Task<> goAsRoot(QString name, bool force = false);
    QCoro::Task<> replace(QString name, QVariant arguments = {});

    // The same, started without waiting; for QML.
    Q_INVOKABLE void pushRoute(const QString& name, const QVariant& arguments = {}, bool force = false);
    Q_INVOKABLE void goAsRootRoute(const QString& name, bool force = false);
    Q_INVOKABLE void replaceRoute(const QString& name, const QVariant& arguments = {});

    Q_INVOKABLE void popRouteIfPossible();
    // The system's back action: asks the top page's guard, then pops.
    Q_INVOKABLE bool requestBack();
    // Lets every page on the stack go, without transitions, at the end of the
    // program. The pages' controllers keep the navigation itself alive, so
    // without this neither would ever be freed.
    void releaseAllPages();

    std::optional<QString> topRouteName() const;
    QString topRoute() const { return topRouteName().value_or(QString()); }
    QStringList routeNames() const;
    int depth() const { return static_cast<int>(stack_.size()); }
    PageLifecycleHost* topPage() const;
    bool isNavigationEnabled() const { return navigationEnabled_; }

    void addObserver(NavigatorObserver* observer);
    void removeObserver(NavigatorObserver* observer);

    PageVisibilityRegistry& visibility() { return visibility_; }

    // The container's service, for the QML engine.
    static NavigationService* create(QQmlEngine* engine, QJSEngine* scriptEngine);

Q_SIGNALS:
    // For the StackView: the page to show (a PageLifecycleHost, or none when
    // its page could not be built), its QML component and the transition.
    void pagePushed(QObject* page, const QUrl& component, int durationMs);
    void pageReplaced(QObject* page, const QUrl& component, int durationMs);
    void pagesReset(QObject* page, const QUrl& component, int durationMs);
    void pagePopped(int durationMs);
    void navigationEnabledChanged();
    void stackChanged();

private:
    struct StackedRoute {
        RouteInfo info;
        RouteEntry entry;
        QPointer<PageLifecycleHost> page;
        std::shared_ptr<Completion> gone = std::make_shared<Completion>();
    };

    std::shared_ptr<StackedRoute> makeRoute(const QString& name, const QVariant& arguments);
    void leave(const std::shared_ptr<StackedRoute>& route);
    void lockAfterPop(int transitionMs);
    std::optional<RouteInfo> topInfo() const;
    void restartSinceLastNavigation() { sinceLastNavigation_.restart(); }

    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<AppLifecycleObserver> lifecycle_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Scheduler> scheduler_;
    QHash<QString, RouteEntry> routes_;
    std::vector<std::shared_ptr<StackedRoute>> stack_;
    std::vector<NavigatorObserver*> observers_;
    std::vector<std::unique_ptr<TimerHandle>> unlockTimers_;
    PageVisibilityRegistry visibility_;
    Stopwatch sinceLastNavigation_;
    bool navigationEnabled_ = true;
    quint64 nextRouteId_ = 1;
};

// Sends the user to "login" as the new root when a sign-out is announced,
// unless "login", "signup" or "app-gate" is already on top.
void routeToLoginAfterSignOut(NavigationService& navigation);

class BackendAuth;

// The same, on the sign-outs the backend client announces.
QMetaObject::Connection watchSignOutToLogin(NavigationService& navigation, BackendAuth& auth);

template <class Sender, class Signal>
QMetaObject::Connection watchSignOutToLogin(NavigationService& navigation, const Sender* sender, Signal signedOut)
{
    return QObject::connect(sender, signedOut, &navigation, [&navigation] { routeToLoginAfterSignOut(navigation); });
}

} // namespace tavelin

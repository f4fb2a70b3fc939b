/*
 * Keeps the stack of named routes, builds their pages and announces changes to the observers and
 * the view. A navigation builds its route, puts it on the stack, calls the observers and emits
 * stackChanged before the signal the view follows. Push, goAsRoot and replace then wait on the
 * route's own completion, which is completed when the route is taken off. A pop locks unforced
 * push and goAsRoot calls for a short time. The functions at the end turn a sign-out into a forced
 * goAsRoot to "login".
 */
#include "app/kit/navigation/navigation_service.h"

#include "app/core/detached_task.h"
#include "app/core/errors.h"
#include "app/core/service_locator.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "app/kit/pages/screen_controller.h"
#include "platform/backend/backend_auth.h"

#include <QJSEngine>

#include <algorithm>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("NavigationService");

} // namespace

// The clock parameter has been moved from by the time visibility_ and sinceLastNavigation_ are
// built, so both take the member clock_. This works only while clock_ is declared before them in
// the class, as members are initialised in declaration order.
NavigationService::NavigationService(std::shared_ptr<AppLogger> logger, std::shared_ptr<AppLifecycleObserver> lifecycle,
    std::shared_ptr<Clock> clock, std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent)
    , logger_(std::move(logger))
    , lifecycle_(std::move(lifecycle))
    , clock_(std::move(clock))
    , scheduler_(std::move(scheduler))
    , visibility_(clock_)
    , sinceLastNavigation_(clock_)
{
}

NavigationService::~NavigationService()
{
    // Whoever waited on a route goes on from here and may still navigate.
    const auto routes = std::move(stack_);
    stack_.clear();
    // The loop walks a local list, so a waiter that navigates when its route completes cannot
    // disturb it by changing stack_.
    for (const auto& route : routes) {
        if (route->page) route->page->dispose();
        route->gone->complete();
    }
}

void NavigationService::releaseAllPages()
{
    std::vector<std::shared_ptr<StackedRoute>> routes;
    routes.swap(stack_);
    for (auto route = routes.rbegin(); route != routes.rend(); ++route) {
        // At once, stopped as it goes: no page's own call is on the stack
        // here, and at the end of the program no event loop would delete it
        // later.
        delete (*route)->page.data();
        (*route)->gone->complete();
    }
    if (!routes.empty()) Q_EMIT stackChanged();
}

void NavigationService::registerRoutes(const RouteTable& table)
{
    for (const RouteEntry& entry : table) {
        // Names are stored as given, but lookups drop a leading slash: an entry registered as
        // "/search" would not be found under that name, so a table must use "search".
        routes_.insert(entry.name, entry);
    }
}

bool NavigationService::hasRoute(const QString& name) const { return routes_.contains(normalizeRouteName(name)); }

std::optional<RouteInfo> NavigationService::topInfo() const
{
    if (stack_.empty()) return std::nullopt;
    return stack_.back()->info;
}

std::optional<QString> NavigationService::topRouteName() const
{
    if (stack_.empty()) return std::nullopt;
    return stack_.back()->info.name;
}

QStringList NavigationService::routeNames() const
{
    QStringList names;
    for (const auto& route : stack_) names.append(route->info.name.value_or(QString()));
    return names;
}

PageLifecycleHost* NavigationService::topPage() const
{
    // Null for an empty stack, and also when the top route's page could not be built.
    return stack_.empty() ? nullptr : stack_.back()->page.data();
}

void NavigationService::addObserver(NavigatorObserver* observer)
{
    // The pointer is not owned, so an observer must be removed before it is destroyed.
    observers_.push_back(observer);
}

void NavigationService::removeObserver(NavigatorObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// The route goes on the stack first; building its page comes after, so a page
// that cannot be built is a build error of that page, not a failed push.
std::shared_ptr<NavigationService::StackedRoute> NavigationService::makeRoute(const QString& name, const QVariant& arguments)
{
    const auto found = routes_.constFind(name);
    if (found == routes_.constEnd()) {
        // Thrown before the callers touch the stack, so an unknown name leaves it as it was; they
        // catch and log the error.
        throw AppError(QStringLiteral("Could not find a generator for route \"") + name + QStringLiteral("\""));
    }
    auto route = std::make_shared<StackedRoute>();
    route->info = RouteInfo{nextRouteId_++, name, true};
    route->entry = *found;
    try {
        // A missing argument, a failing controller or a failing page is logged here and leaves
        // page null. Pushing "player" without arguments thus still returns a route, which the
        // callers stack and hand to the view with no page.
        route->entry.checkArguments(arguments);
        std::shared_ptr<ScreenController> controller = route->entry.createController ? route->entry.createController() : nullptr;
        route->page = new PageLifecycleHost(name, std::move(controller), arguments, lifecycle_, &visibility_, this);
    } catch (...) {
        logger_->logError(QStringLiteral("Building the page of ") + name + QStringLiteral(" failed.\n") + describeException(std::current_exception()), kTag);
    }
    return route;
}

// A route leaves the stack: its page stops and whoever waits on it goes on.
void NavigationService::leave(const std::shared_ptr<StackedRoute>& route)
{
    if (route->page) {
        route->page->dispose();
        // Deletion waits for the event loop, since the page's own call may have led here and would
        // otherwise return into a deleted object.
        route->page->deleteLater();
    }
    route->gone->complete();
}

QCoro::Task<> NavigationService::push(QString name, QVariant arguments, bool force)
{
    if (!navigationEnabled_ && !force) co_return;
    restartSinceLastNavigation();
    const QString routeName = normalizeRouteName(name);
    std::shared_ptr<Completion> gone;
    try {
        // Read before the new route goes on, or the new route would be reported as its own
        // predecessor.
        const auto previous = topInfo();
        const auto route = makeRoute(routeName, arguments);
        stack_.push_back(route);
        for (NavigatorObserver* observer : observers_) observer->didPush(route->info, previous);
        Q_EMIT stackChanged();
        Q_EMIT pagePushed(route->page, route->entry.page, route->entry.transitionMs);
        gone = route->gone;
    } catch (...) {
        logger_->logError(QStringLiteral("Navigating to ") + routeName + QStringLiteral(" failed.\n") + describeException(std::current_exception()), kTag);
        co_return;
    }
    auto waiter = Completion::waitFor(gone);
    co_await waiter;
}

QCoro::Task<> NavigationService::goAsRoot(QString name, bool force)
{
    if (!navigationEnabled_ && !force) co_return;
    restartSinceLastNavigation();
    const QString routeName = normalizeRouteName(name);
    std::shared_ptr<Completion> gone;
    try {
        const auto previous = topInfo();
        const auto route = makeRoute(routeName, QVariant());
        auto removed = std::move(stack_);
        stack_.clear();
        stack_.push_back(route);
        for (NavigatorObserver* observer : observers_) observer->didPush(route->info, previous);
        // From the top down, each removed route is reported with the one below it. Going to
        // "login" over favorites, search and player gives didPush(login, player), then
        // didRemove(player, search), didRemove(search, favorites) and didRemove(favorites, none).
        for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
            const auto below = std::next(it) == removed.rend() ? std::optional<RouteInfo>() : std::optional<RouteInfo>((*std::next(it))->info);
            for (NavigatorObserver* observer : observers_) observer->didRemove((*it)->info, below);
        }
        Q_EMIT stackChanged();
        Q_EMIT pagesReset(route->page, route->entry.page, route->entry.transitionMs);
        for (const auto& old : removed) leave(old);
        gone = route->gone;
    } catch (...) {
        logger_->logError(QStringLiteral("Navigating to ") + routeName + QStringLiteral(" as root failed.\n") + describeException(std::current_exception()), kTag);
        co_return;
    }
    auto waiter = Completion::waitFor(gone);
    co_await waiter;
}

// Unlike push, this is neither held back by the lock after a pop nor restarts the stopwatch.
QCoro::Task<> NavigationService::replace(QString name, QVariant arguments)
{
    const QString routeName = normalizeRouteName(name);
    std::shared_ptr<Completion> gone;
    try {
        const auto route = makeRoute(routeName, arguments);
        if (stack_.empty()) {
            stack_.push_back(route);
            for (NavigatorObserver* observer : observers_) observer->didPush(route->info, std::nullopt);
            Q_EMIT stackChanged();
            Q_EMIT pagePushed(route->page, route->entry.page, route->entry.transitionMs);
        } else {
            const auto old = stack_.back();
            stack_.back() = route;
            for (NavigatorObserver* observer : observers_) observer->didReplace(route->info, old->info);
            Q_EMIT stackChanged();
            Q_EMIT pageReplaced(route->page, route->entry.page, route->entry.transitionMs);
            leave(old);
        }
        gone = route->gone;
    } catch (...) {
        logger_->logError(QStringLiteral("Replacing with ") + routeName + QStringLiteral(" failed.\n") + describeException(std::current_exception()), kTag);
        co_return;
    }
    auto waiter = Completion::waitFor(gone);
    co_await waiter;
}

void NavigationService::pushRoute(const QString& name, const QVariant& arguments, bool force)
{
    startDetached(push(name, arguments, force));
}

void NavigationService::goAsRootRoute(const QString& name, bool force)
{
    startDetached(goAsRoot(name, force));
}

void NavigationService::replaceRoute(const QString& name, const QVariant& arguments)
{
    startDetached(replace(name, arguments));
}

void NavigationService::popRouteIfPossible()
{
    if (stack_.size() < 2) return;
    const auto route = stack_.back();
    stack_.pop_back();
    // Locked before anyone is told, so an unforced push made by an observer or a signal handler is
    // already ignored.
    lockAfterPop(route->entry.transitionMs);
    for (NavigatorObserver* observer : observers_) observer->didPop(route->info, topInfo());
    Q_EMIT stackChanged();
    Q_EMIT pagePopped(route->entry.reverseTransitionMs);
    leave(route);
}

bool NavigationService::requestBack()
{
    PageLifecycleHost* page = topPage();
    // The depth is checked first, so the guard is not asked when nothing could be popped. A route
    // whose page is null has no guard and can be left.
    if (stack_.size() < 2 || (page && !page->requestBack())) return false;
    popRouteIfPossible();
    return true;
}

void NavigationService::lockAfterPop(int transitionMs)
{
    if (navigationEnabled_) {
        navigationEnabled_ = false;
        Q_EMIT navigationEnabledChanged();
    }
    sinceLastNavigation_.stop();
    const std::int64_t elapsed = sinceLastNavigation_.elapsedMilliseconds();
    // The lock lasts 50 ms longer than the shorter of the transition and the time since the last
    // push or goAsRoot. Popping "player" (340 ms) 100 ms after it was pushed gives min(390, 150) =
    // 150 ms; 5 seconds after, min(390, 5050) = 390 ms.
    const std::int64_t delay = std::min<std::int64_t>(transitionMs + 50, elapsed + 50);
    unlockTimers_.erase(std::remove_if(unlockTimers_.begin(), unlockTimers_.end(), [](const auto& timer) { return !timer->isActive(); }),
        unlockTimers_.end());
    unlockTimers_.push_back(scheduler_->singleShot(Milliseconds(delay), [this] {
        // After several quick pops more than one timer is pending; one that finds navigation
        // enabled again emits nothing.
        if (!navigationEnabled_) {
            navigationEnabled_ = true;
            Q_EMIT navigationEnabledChanged();
        }
    }));
}

NavigationService* NavigationService::create(QQmlEngine*, QJSEngine*)
{
    NavigationService* service = ServiceLocator::instance().get<NavigationService>().get();
    // The container owns the service; without this the QML engine could delete the object returned
    // to it.
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

void routeToLoginAfterSignOut(NavigationService& navigation)
{
    const std::optional<QString> top = navigation.topRouteName();
    if (!top) return;
    static const QStringList keep = {QStringLiteral("login"), QStringLiteral("signup"), QStringLiteral("app-gate")};
    if (keep.contains(*top)) return;
    // Forced, because a sign-out may fall into the lock after a pop.
    startDetached(navigation.goAsRoot(QStringLiteral("login"), true));
}

QMetaObject::Connection watchSignOutToLogin(NavigationService& navigation, BackendAuth& auth)
{
    // With navigation as the context object Qt drops the connection when it is destroyed, so the
    // captured reference cannot outlive it.
    return QObject::connect(&auth, &BackendAuth::authStateChanged, &navigation, [&navigation](AuthChangeEvent event) {
        if (event == AuthChangeEvent::signedOut) {
            routeToLoginAfterSignOut(navigation);
        }
    });
}

} // namespace tavelin

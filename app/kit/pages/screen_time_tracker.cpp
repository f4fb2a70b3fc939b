#include "app/kit/pages/screen_time_tracker.h"

#include "app/core/detached_task.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/telemetry/analytics_service.h"

namespace tavelin {

ScreenTimeTracker::ScreenTimeTracker(std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<AppLifecycleObserver> lifecycle,
    std::shared_ptr<Clock> clock)
    : analytics_(std::move(analytics)), lifecycle_(std::move(lifecycle)), stopwatch_(std::move(clock))
{
    if (lifecycle_) {
        foregroundConnection_ = QObject::connect(lifecycle_.get(), &AppLifecycleObserver::foregroundChanged,
            [this](bool foreground) { onForegroundChanged(foreground); });
    }
}

ScreenTimeTracker::~ScreenTimeTracker()
{
    QObject::disconnect(foregroundConnection_);
}

void ScreenTimeTracker::flush()
{
    const std::int64_t seconds = stopwatch_.elapsedMicroseconds() / 1000000;
    stopwatch_.stop();
    stopwatch_.reset();
    if (currentScreen_ && seconds > 0) {
        AnalyticsParams parameters;
        parameters.insert(QStringLiteral("screen_name"), *currentScreen_);
        parameters.insert(QStringLiteral("seconds"), QVariant::fromValue<qlonglong>(seconds));
        startDetached(analytics_->logEvent(QStringLiteral("screen_time"), parameters));
    }
}

void ScreenTimeTracker::switchTo(const std::optional<RouteInfo>& route)
{
    flush();
    currentScreen_ = route ? route->name : std::nullopt;
    currentRouteId_ = route ? std::optional<quint64>(route->id) : std::nullopt;
    if (!currentScreen_) return;
    startDetached(analytics_->logScreenView(*currentScreen_));
    if (!lifecycle_ || lifecycle_->isForeground()) {
        stopwatch_.restart();
    }
}

void ScreenTimeTracker::onForegroundChanged(bool foreground)
{
    if (!foreground) {
        flush();
    } else if (currentScreen_) {
        stopwatch_.restart();
    }
}

void ScreenTimeTracker::didPush(const RouteInfo& route, const std::optional<RouteInfo>&)
{
    switchTo(route);
}

void ScreenTimeTracker::didPop(const RouteInfo&, const std::optional<RouteInfo>& previous)
{
    switchTo(previous);
}

void ScreenTimeTracker::didReplace(const RouteInfo& newRoute, const RouteInfo&)
{
    switchTo(newRoute);
}

// Only the removal of the route being timed moves the timing. Going by the
// name as well would take a route left below, when going as root to a route
// of the same name, for the page just shown: its time would be lost and the
// page below it logged as viewed.
void ScreenTimeTracker::didRemove(const RouteInfo& route, const std::optional<RouteInfo>& previous)
{
    if (route.id == currentRouteId_) {
        switchTo(previous);
    }
}

} // namespace tavelin

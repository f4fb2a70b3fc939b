#pragma once

#include "app/core/clock.h"
#include "app/core/stopwatch.h"
#include "app/kit/navigation/navigator_observer.h"

#include <QMetaObject>

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

class AnalyticsService;
class AppLifecycleObserver;

// Measures the time spent on each named screen and reports it as
// "screen_time" (whole seconds, nothing under one second), with a screen view
// on entry. Time in the background is never counted.
class ScreenTimeTracker final : public NavigatorObserver {
public:
    ScreenTimeTracker(std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<AppLifecycleObserver> lifecycle,
        std::shared_ptr<Clock> clock = systemClock());
    ~ScreenTimeTracker() override;

    void didPush(const RouteInfo& route, const std::optional<RouteInfo>& previous) override;
    void didPop(const RouteInfo& route, const std::optional<RouteInfo>& previous) override;
    void didReplace(const RouteInfo& newRoute, const RouteInfo& oldRoute) override;
    void didRemove(const RouteInfo& route, const std::optional<RouteInfo>& previous) override;

    const std::optional<QString>& currentScreen() const { return currentScreen_; }

private:
    void switchTo(const std::optional<RouteInfo>& route);
    void flush();
    void onForegroundChanged(bool foreground);

    std::shared_ptr<AnalyticsService> analytics_;
    std::shared_ptr<AppLifecycleObserver> lifecycle_;
    Stopwatch stopwatch_;
    std::optional<QString> currentScreen_;
    std::optional<quint64> currentRouteId_;
    QMetaObject::Connection foregroundConnection_;
};

} // namespace tavelin

/*
 * Turns the navigator's stack callbacks into one counter. They pass a route to bump, which starts
 * a zero-delay timer unless one is pending; the timer counts and signals. A goAsRoot over three
 * page routes makes four callbacks but one change.
 */
#pragma once

#include "app/core/scheduler.h"
#include "app/kit/navigation/navigator_observer.h"

#include <QObject>

#include <memory>

namespace tavelin {

// Counts page-route changes, at most one per turn of the event loop, for
// whoever waits for the user to move between pages.
class RouteChangeNotifier final : public QObject, public NavigatorObserver {
    Q_OBJECT
    Q_PROPERTY(int changes READ changes NOTIFY changesChanged)
public:
    explicit RouteChangeNotifier(std::shared_ptr<Scheduler> scheduler = systemScheduler(), QObject* parent = nullptr)
        : QObject(parent), scheduler_(std::move(scheduler)) {}

    int changes() const { return changes_; }

    void didPush(const RouteInfo& route, const std::optional<RouteInfo>&) override { bump(route); }
    void didPop(const RouteInfo&, const std::optional<RouteInfo>& previous) override
    {
        // A pop is judged by the route it uncovers, so closing a dialog over a page counts as
        // well; with none below, nothing is counted.
        if (previous) bump(*previous);
    }
    void didReplace(const RouteInfo& newRoute, const RouteInfo&) override { bump(newRoute); }
    void didRemove(const RouteInfo& route, const std::optional<RouteInfo>&) override { bump(route); }

Q_SIGNALS:
    void changesChanged();

private:
    void bump(const RouteInfo& route)
    {
        if (!route.isPage || pending_) return;
        pending_ = scheduler_->singleShot(Milliseconds(0), [this] {
            ++changes_;
            Q_EMIT changesChanged();
            // Cleared after the signal, so a stack change made inside a changesChanged handler
            // starts no further count.
            pending_.reset();
        });
    }

    std::shared_ptr<Scheduler> scheduler_;
    std::unique_ptr<TimerHandle> pending_;
    int changes_ = 0;
};

} // namespace tavelin

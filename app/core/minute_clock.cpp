/*
 * Shares one repeating timer among its listeners: the first to arrive starts it, the last to leave
 * stops it. Each tick refreshes the stored time before telling listeners and then QML, so both
 * read the new value.
 */
#include "app/core/minute_clock.h"

#include <vector>

namespace tavelin {

MinuteClock::MinuteClock(std::shared_ptr<Clock> clock, std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), scheduler_(std::move(scheduler)), now_(clock_->localNow())
{
}

MinuteClock& MinuteClock::instance()
{
    // Created on first use and never deleted.
    static MinuteClock* clock = new MinuteClock(systemClock(), systemScheduler());
    return *clock;
}

int MinuteClock::addListener(Listener listener)
{
    const int token = nextToken_++;
    listeners_.emplace(token, std::move(listener));
    if (!timer_) {
        // The stored time stood still while nobody listened.
        now_ = clock_->localNow();
        timer_ = scheduler_->repeating(kPeriod, [this] { tick(); });
    }
    return token;
}

void MinuteClock::removeListener(int token)
{
    listeners_.erase(token);
    if (listeners_.empty()) {
        timer_.reset();
    }
}

void MinuteClock::tick()
{
    now_ = clock_->localNow();
    // A listener may remove itself while being told.
    std::vector<Listener> current;
    current.reserve(listeners_.size());
    for (const auto& [token, listener] : listeners_) current.push_back(listener);
    // A listener removed by an earlier one in this round is still called once, from the copy.
    for (const auto& listener : current) listener();
    Q_EMIT ticked();
}

} // namespace tavelin

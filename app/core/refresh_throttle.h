#pragma once

#include "app/core/clock.h"

#include <chrono>
#include <memory>
#include <optional>

namespace tavelin {

// Says whether enough time has passed since the last run, so lists are not
// reloaded too often.
class RefreshThrottle {
public:
    RefreshThrottle(std::chrono::milliseconds interval, std::shared_ptr<Clock> clock = systemClock())
        : interval_(interval), clock_(std::move(clock)) {}

    Instant markNow()
    {
        lastRun_ = clock_->localNow();
        return *lastRun_;
    }
    bool isDue() const
    {
        if (!lastRun_) return true;
        return clock_->now().microsecondsSince(*lastRun_) >= std::chrono::duration_cast<std::chrono::microseconds>(interval_).count();
    }
    void reset() { lastRun_.reset(); }
    const std::optional<Instant>& lastRun() const { return lastRun_; }

private:
    std::chrono::milliseconds interval_;
    std::shared_ptr<Clock> clock_;
    std::optional<Instant> lastRun_;
};

} // namespace tavelin

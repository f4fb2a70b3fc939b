#pragma once

#include "app/core/scheduler.h"

#include <chrono>
#include <functional>
#include <memory>

namespace tavelin {

// The reconnect budget of a live channel and its timers: the wait before each
// reconnect, the watchdog of a buffering that does not end, and the reset of
// the count once a start has held for a while. The count falls back only
// then, so a channel that starts and drops again at once still reaches the
// limit.
class LiveReconnect {
public:
    static constexpr int kMaxReconnects = 5;
    static constexpr std::chrono::seconds kBufferingLimit{15};
    static constexpr std::chrono::seconds kCounterResetAfter{30};

    // The wait before a reconnect when `made` were made before it: 1, 2, 4,
    // 8 and 8 s.
    static Milliseconds waitBefore(int made);

    explicit LiveReconnect(std::shared_ptr<Scheduler> scheduler);

    int attempts() const { return attempts_; }
    bool isExhausted() const { return attempts_ >= kMaxReconnects; }
    bool isWaiting() const { return wait_ != nullptr; }

    // Counts one reconnect and arms its wait; `onWaitOver` runs when it ends.
    // Returns the wait.
    Milliseconds schedule(std::function<void()> onWaitOver);
    // After a confirmed start: the count goes back to 0 once the start held.
    void armCounterReset();
    // A buffering event: `onStuck` runs when a buffering that began lasts
    // the limit; any buffering event cancels the one before.
    void watchBuffering(bool began, std::function<void()> onStuck);
    void cancelWatchdog() { watchdog_.reset(); }
    void cancelCounterReset() { counterReset_.reset(); }
    // The watchdog, the wait and the counter reset.
    void cancelTimers();
    void resetAttempts() { attempts_ = 0; }

private:
    std::shared_ptr<Scheduler> scheduler_;
    int attempts_ = 0;
    std::unique_ptr<TimerHandle> wait_;
    std::unique_ptr<TimerHandle> watchdog_;
    std::unique_ptr<TimerHandle> counterReset_;
};

} // namespace tavelin

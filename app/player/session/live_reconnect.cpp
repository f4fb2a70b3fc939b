/*
 * Runs the timers behind live reconnects; each has its own handle, so arming one again replaces
 * the earlier timer and dropping the handle cancels it.
 */
#include "app/player/session/live_reconnect.h"

#include <algorithm>

namespace tavelin {

Milliseconds LiveReconnect::waitBefore(int made)
{
    // Caps the shift: made = 4 becomes 3, and 1000 << 3 gives 8000 ms.
    const int exponent = std::clamp(made, 0, 3);
    return Milliseconds(1000LL << exponent);
}

LiveReconnect::LiveReconnect(std::shared_ptr<Scheduler> scheduler) : scheduler_(std::move(scheduler)) {}

Milliseconds LiveReconnect::schedule(std::function<void()> onWaitOver)
{
    // Read before the count goes up, so the first reconnect waits 1 s and not 2 s.
    const Milliseconds wait = waitBefore(attempts_);
    ++attempts_;
    wait_ = scheduler_->singleShot(wait, [this, onWaitOver = std::move(onWaitOver)] {
        // The handle goes first: the callback may schedule the next wait.
        auto done = std::move(wait_);
        onWaitOver();
    });
    return wait;
}

void LiveReconnect::armCounterReset()
{
    counterReset_ = scheduler_->singleShot(std::chrono::duration_cast<Milliseconds>(kCounterResetAfter), [this] { attempts_ = 0; });
}

void LiveReconnect::watchBuffering(bool began, std::function<void()> onStuck)
{
    watchdog_.reset();
    if (!began) return;
    watchdog_ = scheduler_->singleShot(std::chrono::duration_cast<Milliseconds>(kBufferingLimit), std::move(onStuck));
}

void LiveReconnect::cancelTimers()
{
    // attempts_ is left alone, so cancelling the timers does not refill the reconnect budget.
    watchdog_.reset();
    wait_.reset();
    counterReset_.reset();
}

} // namespace tavelin

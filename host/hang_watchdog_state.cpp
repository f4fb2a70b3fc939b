/*
 * Moves between idle, waiting and hanging: a tick opens a wait, later ticks compare its age with
 * the threshold, and an answer or a pause closes it.
 */
#include "host/hang_watchdog_state.h"

namespace tavelin {

bool HangWatchdogState::tick(TimePoint now)
{
    if (paused_) return false;
    if (!pingOutstanding_) {
        pingOutstanding_ = true;
        pingSentAt_ = now;
        return true;
    }
    // Still waiting: no second ping, only the note that it is late.
    if (pingSentAt_ && now - *pingSentAt_ >= threshold_) hanging_ = true;
    return false;
}

std::optional<qint64> HangWatchdogState::answer(TimePoint now)
{
    std::optional<qint64> duration;
    // Only `tick` sets `hanging_`: with a 5000 ms threshold, a ping marked late at 5000 and
    // answered at 5300 returns 5300.
    if (hanging_ && pingSentAt_) {
        duration = std::chrono::duration_cast<std::chrono::milliseconds>(now - *pingSentAt_).count();
        hanging_ = false;
    }
    pingOutstanding_ = false;
    pingSentAt_.reset();
    return duration;
}

void HangWatchdogState::pause()
{
    paused_ = true;
    pingOutstanding_ = false;
    pingSentAt_.reset();
    hanging_ = false;
}

} // namespace tavelin

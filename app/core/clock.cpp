/*
 * Reads wall-clock time, cut to whole microseconds, so successive readings can go backwards when
 * the system time is adjusted.
 */
#include "app/core/clock.h"

#include <chrono>

namespace tavelin {

Instant SystemClock::now() const
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Instant::fromMicrosecondsSinceEpoch(std::chrono::duration_cast<std::chrono::microseconds>(since).count(), true);
}

std::shared_ptr<Clock> systemClock()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace tavelin

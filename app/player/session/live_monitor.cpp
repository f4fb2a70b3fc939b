/*
 * Two checks on a live channel, each keeping its own baseline between calls: one detects a
 * position that stands still, the other measures how far playback has fallen behind elapsed time.
 */
#include "app/player/session/live_monitor.h"

#include <cstdlib>

namespace tavelin {

bool FrozenPositionWatch::sample(Micros position, bool counts)
{
    if (counts && previous_ && *previous_ == position) {
        if (++equal_ < kFrozenSamples) return false;
        // previous_ stays, so a position that is still frozen fires again after 15 more repeats.
        equal_ = 0;
        return true;
    }
    equal_ = 0;
    previous_ = position;
    return false;
}

void FrozenPositionWatch::reset()
{
    previous_.reset();
    equal_ = 0;
}

std::optional<Micros> LiveLagMonitor::tick(Micros position, Instant now, Micros shownLag)
{
    if (!reference_) {
        reference_ = Reference{position, now};
        return std::nullopt;
    }
    const Micros expected = reference_->position + Micros(now.microsecondsSince(reference_->time));
    if (position < expected) {
        // With a reference of 10 s taken 5 s ago, position 12 s gives a lag of 3 s. The reference
        // does not move while behind, so later stops add to the lag.
        const Micros lag = expected - position;
        if (std::llabs((lag - shownLag).count()) > 999'999) return lag;
        return std::nullopt;
    }
    reference_ = Reference{position, now};
    if (shownLag != Micros(0)) return Micros(0);
    return std::nullopt;
}

} // namespace tavelin

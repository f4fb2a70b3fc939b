#pragma once

#include "app/core/instant.h"
#include "app/player/engine/playback_state.h"

#include <optional>

namespace tavelin {

// Notices a live position that stopped moving while the engine says it
// plays: fed one sample a second, it answers true at the fifteenth equal
// sample in a row.
class FrozenPositionWatch {
public:
    static constexpr int kFrozenSamples = 15;

    // `counts`: the engine plays, does not buffer, and the start was confirmed.
    bool sample(Micros position, bool counts);
    void reset();

private:
    std::optional<Micros> previous_;
    int equal_ = 0;
};

// How far a live channel is behind the point it would be at had it played
// without a stop since the reference point; the reference moves along while
// the channel keeps up.
class LiveLagMonitor {
public:
    // The lag to publish now, or none when the shown one still holds (a
    // change under one second is not shown).
    std::optional<Micros> tick(Micros position, Instant now, Micros shownLag);
    void reset() { reference_.reset(); }

private:
    struct Reference {
        Micros position;
        Instant time;
    };
    std::optional<Reference> reference_;
};

} // namespace tavelin

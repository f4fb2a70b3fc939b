#pragma once

#include "app/core/instant.h"
#include "app/player/engine/playback_state.h"

#include <chrono>
#include <optional>

namespace tavelin {

// Keeps a resumed item at its resume point. Streams often jump back to the
// start after the first seek (the seek came before the media was ready, or
// a live-like VOD server ignored it), so for a while every position far
// before the target seeks again, at most once per 900 ms. The target is
// given up once it was reached and held for 8 s, or 30 s after the open
// while still far from it.
class ResumeGuard {
public:
    static constexpr std::chrono::seconds kDeadline{30};
    static constexpr std::chrono::seconds kWindow{15};
    static constexpr std::chrono::seconds kSettle{8};
    static constexpr std::chrono::milliseconds kSeekGap{900};

    enum class Action { none, seek, clear };

    // An attempt opened with a resume target and sought to it now.
    void arm(Micros target, Instant now);
    void clear();
    bool isPending() const { return target_ > Micros(0); }
    Micros target() const { return target_; }

    // Whether to seek to the target now (it lies inside the known
    // duration); records the seek.
    bool prepareSeek(Micros duration, Instant now);
    // What a new position asks for.
    Action onPosition(Micros position, Instant now);

private:
    Micros target_{0};
    std::optional<Instant> deadline_;
    std::optional<Instant> lastSeek_;
    std::optional<Instant> settledAt_;
};

} // namespace tavelin

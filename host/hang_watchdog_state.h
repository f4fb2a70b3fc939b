#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace tavelin {

// The counting of the hang watchdog, apart from its thread and timer: at most
// one ping outstanding, a hang once the outstanding ping is as old as the
// threshold, and the hang's length reported once, when the late answer comes.
// Times are read from a monotonic clock, so a change of the wall clock
// neither makes nor hides a hang.
class HangWatchdogState {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit HangWatchdogState(std::chrono::milliseconds hangThreshold = std::chrono::milliseconds(5000)) : threshold_(hangThreshold) {}

    // One timer tick. True when a ping is to be sent now (stamped at `now`).
    bool tick(TimePoint now);
    // The answer to the outstanding ping was handled at `now`: the hang's
    // length in whole milliseconds when the ping had passed the threshold.
    std::optional<qint64> answer(TimePoint now);
    void pause();
    void resume() { paused_ = false; }

    bool isPaused() const { return paused_; }
    bool isPingOutstanding() const { return pingOutstanding_; }
    bool isHanging() const { return hanging_; }

private:
    std::chrono::milliseconds threshold_;
    std::optional<TimePoint> pingSentAt_;
    bool pingOutstanding_ = false;
    bool hanging_ = false;
    bool paused_ = false;
};

} // namespace tavelin

#pragma once

#include "app/core/scheduler.h"
#include "tests/support/manual_clock.h"

#include <cstdint>
#include <map>
#include <memory>

namespace tavelin::testing {

// Timers that fire only when a test advances time. Advancing runs every timer
// that falls due, in order of its due time, with the clock set to that time
// (a repeating timer fires once per period crossed).
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>());

    std::unique_ptr<TimerHandle> singleShot(Milliseconds delay, std::function<void()> callback) override;
    std::unique_ptr<TimerHandle> repeating(Milliseconds interval, std::function<void()> callback) override;

    // Moves time forward and runs what falls due. Posted Qt events are
    // delivered after each timer, so coroutines resumed by it can go on.
    void advance(Milliseconds by);
    // Runs timers due now (a delay of zero).
    void runDue() { advance(Milliseconds(0)); }
    // Timers still waiting.
    int pendingCount() const;
    const std::shared_ptr<ManualClock>& clock() const { return clock_; }

private:
    struct Timer {
        std::int64_t dueMicros;
        std::int64_t periodMicros; // 0 for single-shot
        std::function<void()> callback;
    };
    class Handle;

    std::uint64_t add(Milliseconds delay, bool repeat, std::function<void()> callback);
    void cancel(std::uint64_t id) { timers_->erase(id); }

    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<std::map<std::uint64_t, Timer>> timers_ = std::make_shared<std::map<std::uint64_t, Timer>>();
    std::uint64_t nextId_ = 1;
};

} // namespace tavelin::testing

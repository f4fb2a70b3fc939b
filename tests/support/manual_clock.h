#pragma once

#include "app/core/clock.h"

namespace tavelin::testing {

// A clock that moves only when a test moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Instant start = Instant::fromUtcFields(2026, 1, 15, 12, 0, 0).value()) : now_(start) {}

    Instant now() const override { return now_; }
    void set(Instant now) { now_ = now.toUtc(); }
    void advance(std::chrono::microseconds by) { now_ = now_.addMicroseconds(by.count()); }

private:
    Instant now_;
};

} // namespace tavelin::testing

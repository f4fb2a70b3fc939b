/*
 * Adds up time over start and stop spans: kept_ holds the finished ones in microseconds,
 * startedAt_ marks the running one and is empty while stopped.
 */
#pragma once

#include "app/core/clock.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace tavelin {

// Measures time on an injected clock. A stopped stopwatch keeps what it
// measured until it is reset.
class Stopwatch {
public:
    explicit Stopwatch(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

    void start()
    {
        // A second start() keeps the first mark, so no running time is lost.
        if (!startedAt_) startedAt_ = clock_->now();
    }
    void stop()
    {
        if (startedAt_) {
            kept_ += clock_->now().microsecondsSince(*startedAt_);
            startedAt_.reset();
        }
    }
    void reset()
    {
        kept_ = 0;
        // A running watch keeps running from zero; a stopped one stays stopped, unlike with
        // restart().
        if (startedAt_) startedAt_ = clock_->now();
    }
    void restart()
    {
        kept_ = 0;
        startedAt_ = clock_->now();
    }
    bool isRunning() const { return startedAt_.has_value(); }
    std::int64_t elapsedMicroseconds() const { return kept_ + (startedAt_ ? clock_->now().microsecondsSince(*startedAt_) : 0); }
    // Drops the fraction: 1999 microseconds read as 1.
    std::int64_t elapsedMilliseconds() const { return elapsedMicroseconds() / 1000; }

private:
    std::shared_ptr<Clock> clock_;
    std::optional<Instant> startedAt_;
    std::int64_t kept_ = 0;
};

} // namespace tavelin

#pragma once

#include "app/core/instant.h"

#include <memory>

namespace tavelin {

// "Now", injected into every component that needs it, so tests can move time.
class Clock {
public:
    virtual ~Clock() = default;
    // The current moment as a UTC time.
    virtual Instant now() const = 0;
    // The current moment as a local time.
    Instant localNow() const { return now().toLocal(); }
};

class SystemClock final : public Clock {
public:
    Instant now() const override;
};

std::shared_ptr<Clock> systemClock();

} // namespace tavelin

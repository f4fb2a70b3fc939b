#pragma once

#include "app/core/scheduler.h"

#include <functional>
#include <memory>

namespace tavelin {

// Runs an action once input has paused: each run replaces the pending one.
class Debouncer {
public:
    static constexpr Milliseconds kSearchDelay{200};

    explicit Debouncer(Milliseconds delay = kSearchDelay, std::shared_ptr<Scheduler> scheduler = systemScheduler())
        : delay_(delay), scheduler_(std::move(scheduler)) {}

    void run(std::function<void()> action)
    {
        cancel();
        pending_ = scheduler_->singleShot(delay_, std::move(action));
    }
    void cancel() { pending_.reset(); }
    bool isPending() const { return pending_ && pending_->isActive(); }

private:
    Milliseconds delay_;
    std::shared_ptr<Scheduler> scheduler_;
    std::unique_ptr<TimerHandle> pending_;
};

} // namespace tavelin

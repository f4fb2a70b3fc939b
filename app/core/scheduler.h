#pragma once

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace tavelin {

using Milliseconds = std::chrono::milliseconds;

// A timer started by a Scheduler. Dropping the handle cancels the timer; it is
// safe to drop it from inside its own callback.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Every delay, time-out and repeating timer goes through a Scheduler, so that
// tests drive time by hand.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    [[nodiscard]] virtual std::unique_ptr<TimerHandle> singleShot(Milliseconds delay, std::function<void()> callback) = 0;
    [[nodiscard]] virtual std::unique_ptr<TimerHandle> repeating(Milliseconds interval, std::function<void()> callback) = 0;

    // Resumes the awaiting coroutine after the delay.
    QCoro::Task<> delay(Milliseconds duration);
};

// Awaitable form of Scheduler::delay, for use inside a coroutine that wants no
// extra task frame.
class DelayAwaitable {
public:
    DelayAwaitable(Scheduler& scheduler, Milliseconds duration) : scheduler_(scheduler), duration_(duration) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        timer_ = scheduler_.singleShot(duration_, [handle] { handle.resume(); });
    }
    void await_resume() noexcept {}

private:
    Scheduler& scheduler_;
    Milliseconds duration_;
    std::shared_ptr<TimerHandle> timer_;
};

// Timers on the Qt event loop of the calling thread.
class QtScheduler final : public Scheduler {
public:
    std::unique_ptr<TimerHandle> singleShot(Milliseconds delay, std::function<void()> callback) override;
    std::unique_ptr<TimerHandle> repeating(Milliseconds interval, std::function<void()> callback) override;
};

std::shared_ptr<Scheduler> systemScheduler();

} // namespace tavelin

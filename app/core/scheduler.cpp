/*
 * Runs delays and callbacks on QTimers. QtScheduler hands each timer out in a handle the caller
 * must keep, since dropping it stops the timer before its callback runs. Scheduler::delay goes
 * through the virtual singleShot, so it follows whichever scheduler it is called on.
 */
#include "app/core/scheduler.h"

#include <QPointer>
#include <QTimer>

namespace tavelin {

QCoro::Task<> Scheduler::delay(Milliseconds duration)
{
    // A named awaiter: g++ 12 may destroy a temporary inside co_await twice.
    DelayAwaitable awaiter(*this, duration);
    // The awaiter sits in this coroutine's frame and holds the timer handle, which keeps the timer
    // alive until it fires.
    co_await awaiter;
}

namespace {

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(Milliseconds interval, bool repeat, std::function<void()> callback) : timer_(new QTimer)
    {
        // A single-shot timer stops itself on firing, so isActive() then turns false without
        // cancel().
        timer_->setSingleShot(!repeat);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(interval);
        QObject::connect(timer_, &QTimer::timeout, timer_, [cb = std::move(callback)] { cb(); });
        timer_->start();
    }
    ~QtTimerHandle() override
    {
        if (timer_) {
            timer_->stop();
            // The handle may be dropped from inside the timer's own callback.
            timer_->deleteLater();
        }
    }
    void cancel() override
    {
        if (timer_) timer_->stop();
    }
    bool isActive() const override { return timer_ && timer_->isActive(); }

private:
    // Has no parent, so the handle's destructor must free it.
    QPointer<QTimer> timer_;
};

} // namespace

std::unique_ptr<TimerHandle> QtScheduler::singleShot(Milliseconds delay, std::function<void()> callback)
{
    return std::make_unique<QtTimerHandle>(delay, false, std::move(callback));
}

std::unique_ptr<TimerHandle> QtScheduler::repeating(Milliseconds interval, std::function<void()> callback)
{
    return std::make_unique<QtTimerHandle>(interval, true, std::move(callback));
}

std::shared_ptr<Scheduler> systemScheduler()
{
    static const auto scheduler = std::make_shared<QtScheduler>();
    return scheduler;
}

} // namespace tavelin

/*
 * Keeps timers in a map that the scheduler owns and its handles watch weakly. Ids only grow, so
 * the map's order is the order in which timers were started. Nothing fires until advance walks the
 * due timers one by one, moving the shared clock to each due time before its callback runs.
 */
#include "tests/support/manual_scheduler.h"

#include <QCoreApplication>

namespace tavelin::testing {

class ManualScheduler::Handle final : public TimerHandle {
public:
    Handle(std::weak_ptr<std::map<std::uint64_t, Timer>> timers, std::uint64_t id) : timers_(std::move(timers)), id_(id) {}
    // Dropping the handle cancels the timer, so whoever starts one must keep it. Once the
    // scheduler is gone, cancelling does nothing.
    ~Handle() override { cancel(); }
    void cancel() override
    {
        if (auto timers = timers_.lock()) timers->erase(id_);
    }
    bool isActive() const override
    {
        auto timers = timers_.lock();
        return timers && timers->count(id_) != 0;
    }

private:
    std::weak_ptr<std::map<std::uint64_t, Timer>> timers_;
    std::uint64_t id_;
};

ManualScheduler::ManualScheduler(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

std::uint64_t ManualScheduler::add(Milliseconds delay, bool repeat, std::function<void()> callback)
{
    const std::int64_t micros = std::max<std::int64_t>(0, delay.count()) * 1000;
    const std::uint64_t id = nextId_++;
    // A repeating timer gets a period of at least 1 ms; with a period of zero it would stay due
    // and advance would never end.
    timers_->emplace(id, Timer{clock_->now().microsecondsSinceEpoch() + micros, repeat ? std::max<std::int64_t>(micros, 1000) : 0, std::move(callback)});
    return id;
}

std::unique_ptr<TimerHandle> ManualScheduler::singleShot(Milliseconds delay, std::function<void()> callback)
{
    return std::make_unique<Handle>(timers_, add(delay, false, std::move(callback)));
}

std::unique_ptr<TimerHandle> ManualScheduler::repeating(Milliseconds interval, std::function<void()> callback)
{
    return std::make_unique<Handle>(timers_, add(interval, true, std::move(callback)));
}

void ManualScheduler::advance(Milliseconds by)
{
    const std::int64_t target = clock_->now().microsecondsSinceEpoch() + by.count() * 1000;
    QCoreApplication::sendPostedEvents();
    // Searches afresh each round because a callback may add or cancel timers. In advance(100), a
    // timer at 30 that starts another of 50 ms sees that one run at 80.
    for (;;) {
        // The earliest due timer; ties go to the one started first.
        auto next = timers_->end();
        for (auto it = timers_->begin(); it != timers_->end(); ++it) {
            if (it->second.dueMicros <= target && (next == timers_->end() || it->second.dueMicros < next->second.dueMicros)) {
                next = it;
            }
        }
        if (next == timers_->end()) break;
        const std::uint64_t id = next->first;
        // A test may have moved the clock itself past a due time; an overdue timer then runs
        // without turning it back.
        if (next->second.dueMicros > clock_->now().microsecondsSinceEpoch()) {
            clock_->set(Instant::fromMicrosecondsSinceEpoch(next->second.dueMicros));
        }
        // Copied, and the entry updated or erased, before the call: a callback may cancel its own
        // timer and so destroy the stored function.
        std::function<void()> callback = next->second.callback;
        if (next->second.periodMicros > 0) {
            // Counted from the due time, so with a period of 10 ms advance(35) fires at 10, 20 and
            // 30 and leaves 40 as the next.
            next->second.dueMicros += next->second.periodMicros;
        } else {
            timers_->erase(next);
        }
        (void)id;
        callback();
        QCoreApplication::sendPostedEvents();
    }
    // Covers the stretch after the last timer, unless a callback has already moved the clock
    // further.
    if (target > clock_->now().microsecondsSinceEpoch()) {
        clock_->set(Instant::fromMicrosecondsSinceEpoch(target));
    }
}

int ManualScheduler::pendingCount() const { return static_cast<int>(timers_->size()); }

} // namespace tavelin::testing

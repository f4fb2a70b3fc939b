/*
 * Starts waiting loads one at a time through pump, the single place where a load begins. Both
 * enqueue functions add to a list and call pump; the gap timer and release call it again, so a
 * start that was held back is retried as soon as the gap has passed or a slot is free. The slot of
 * a load is its entry in waits_, removed by whichever comes first, the load's end or its time
 * limit.
 */
#include "app/catalog/guide/now_next_prefetch_queue.h"

#include "app/core/detached_task.h"

namespace tavelin {

NowNextPrefetchQueue::NowNextPrefetchQueue(std::shared_ptr<Scheduler> scheduler, Limits limits)
    : scheduler_(std::move(scheduler)), limits_(limits)
{
}

// Loads still running share this flag and must see it false before the members are gone; runLoad
// then leaves the queue alone.
NowNextPrefetchQueue::~NowNextPrefetchQueue() { *alive_ = false; }

qsizetype NowNextPrefetchQueue::indexOf(const Waiting& waiting, const QString& key)
{
    for (qsizetype i = 0; i < waiting.size(); ++i) {
        if (waiting[i].first == key) return i;
    }
    return -1;
}

void NowNextPrefetchQueue::enqueueUrgent(const QString& key, Load task)
{
    if (closed_ || key.isEmpty()) return;
    if (const qsizetype at = indexOf(background_, key); at >= 0) background_.removeAt(at);
    if (const qsizetype at = indexOf(urgent_, key); at >= 0) urgent_.removeAt(at);
    urgent_.append(qMakePair(key, std::move(task)));
    while (urgent_.size() > limits_.maxUrgent) urgent_.removeFirst();
    pump();
}

void NowNextPrefetchQueue::enqueueBackground(const QString& key, Load task)
{
    if (closed_ || key.isEmpty() || indexOf(urgent_, key) >= 0) return;
    if (indexOf(background_, key) >= 0 || background_.size() >= limits_.maxBackground) return;
    background_.append(qMakePair(key, std::move(task)));
    pump();
}

void NowNextPrefetchQueue::removeBackground(const QString& key)
{
    if (const qsizetype at = indexOf(background_, key); at >= 0) background_.removeAt(at);
}

void NowNextPrefetchQueue::clear()
{
    urgent_.clear();
    background_.clear();
}

void NowNextPrefetchQueue::close()
{
    closed_ = true;
    clear();
    gapTimer_.reset();
}

QStringList NowNextPrefetchQueue::urgentKeys() const
{
    QStringList keys;
    for (const auto& entry : urgent_) keys.append(entry.first);
    return keys;
}

QStringList NowNextPrefetchQueue::backgroundKeys() const
{
    QStringList keys;
    for (const auto& entry : background_) keys.append(entry.first);
    return keys;
}

void NowNextPrefetchQueue::pump()
{
    if (closed_ || running_ >= limits_.maxConcurrent || (urgent_.isEmpty() && background_.isEmpty()) || !ready_) return;
    Load task = !urgent_.isEmpty() ? urgent_.takeLast().second : background_.takeFirst().second;
    ++running_;
    ready_ = false;
    gapTimer_ = scheduler_->singleShot(limits_.gap, [this] {
        ready_ = true;
        pump();
    });
    // An id is not used again, so a late end cannot free another load's slot: if load 3 times out
    // and load 4 starts, the later release(3) finds no entry and load 4 keeps its place.
    const std::uint64_t id = ++nextId_;
    waits_[id] = scheduler_->singleShot(limits_.timeout, [this, id] { release(id); });
    // Comes last because a load may finish without suspending and call release from in here; the
    // count, the gap flag and the waits_ entry must be set by then.
    startDetached(runLoad(this, std::move(task), id, alive_));
}

void NowNextPrefetchQueue::release(std::uint64_t id)
{
    const auto wait = waits_.find(id);
    // Released already: the load outlived its limit and has now ended.
    if (wait == waits_.end()) return;
    waits_.erase(wait);
    --running_;
    pump();
}

QCoro::Task<> NowNextPrefetchQueue::runLoad(NowNextPrefetchQueue* queue, Load task, std::uint64_t id, std::shared_ptr<bool> alive)
{
    try {
        auto loading = task();
        co_await loading;
    } catch (...) {
        reportUncaughtAsyncError(std::current_exception());
    }
    if (*alive) queue->release(id);
}

} // namespace tavelin

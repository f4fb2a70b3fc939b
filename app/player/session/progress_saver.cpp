/*
 * Filters playback positions and sends saves through one serial queue. takeIfMoved does the
 * filtering; write and writeWithin queue whatever they are given without looking at enabled_. The
 * running coroutines share ownership of the queue, so a save under way does not depend on the
 * saver's lifetime.
 */
#include "app/player/session/progress_saver.h"

#include "app/core/completion.h"
#include "app/core/detached_task.h"

namespace tavelin {
namespace {

QCoro::Task<> queued(std::shared_ptr<SerialQueue> queue, ProgressWriter writer, ProgressSave save)
{
    // The captures live in this closure, not in the coroutine's frame, so the job has to outlive
    // the coroutine it starts.
    std::function<QCoro::Task<>()> job = [writer, save]() -> QCoro::Task<> { co_await writer(save); };
    co_await queue->run(std::move(job));
}

} // namespace

ProgressSaver::ProgressSaver(ProgressWriter writer, std::shared_ptr<Scheduler> scheduler)
    : writer_(std::move(writer)), scheduler_(std::move(scheduler))
{
}

void ProgressSaver::reset(Micros lastSaved)
{
    enabled_ = false;
    lastSaved_ = lastSaved;
}

void ProgressSaver::enableFrom(Micros position)
{
    lastSaved_ = position;
    enabled_ = true;
}

bool ProgressSaver::takeIfMoved(Micros position)
{
    if (!enabled_ || position == Micros(0)) return false;
    // The cast truncates toward zero: with 100 s saved, 100.9 s is refused and 99 s is accepted.
    if (std::chrono::duration_cast<std::chrono::seconds>(position - lastSaved_).count() == 0) return false;
    lastSaved_ = position;
    return true;
}

QCoro::Task<> ProgressSaver::write(ProgressSave save) { co_await queued(queue_, writer_, std::move(save)); }

QCoro::Task<bool> ProgressSaver::writeWithin(ProgressSave save, Milliseconds bound)
{
    // Completed by the save or by the timer, whichever comes first. Both this and the flag are
    // shared because a late save still touches them after the wait has ended.
    auto finished = std::make_shared<Completion>();
    auto done = std::make_shared<bool>(false);
    auto run = [](std::shared_ptr<SerialQueue> queue, ProgressWriter writer, ProgressSave save, std::shared_ptr<Completion> finished,
                   std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await queued(std::move(queue), std::move(writer), std::move(save));
        *done = true;
        finished->complete();
    };
    startDetached(run(queue_, writer_, std::move(save), finished, done));
    std::unique_ptr<TimerHandle> limit = scheduler_->singleShot(bound, [finished] { finished->complete(); });
    auto waiter = Completion::waitFor(finished);
    co_await waiter;
    co_return *done;
}

void ProgressSaver::startTimer(std::function<void()> onTick)
{
    timer_ = scheduler_->repeating(std::chrono::duration_cast<Milliseconds>(kInterval), std::move(onTick));
}

} // namespace tavelin

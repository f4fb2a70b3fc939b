#include "app/core/task_tracker.h"

#include "app/core/detached_task.h"

namespace tavelin {

TaskTracker::~TaskTracker()
{
    *self_ = nullptr;
    // Waiters must not hang on a tracker that is gone.
    if (idle_) idle_->complete();
}

void TaskTracker::start(QCoro::Task<> task)
{
    ++running_;
    ++started_;
    if (!idle_ || idle_->isDone()) idle_ = std::make_shared<Completion>();
    // The returned task keeps running on its own once dropped.
    (void)track(self_, std::move(task));
}

QCoro::Task<> TaskTracker::track(std::shared_ptr<TaskTracker*> self, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtAsyncError(std::current_exception());
    }
    if (TaskTracker* tracker = *self) tracker->finished();
}

void TaskTracker::finished()
{
    --running_;
    if (running_ == 0 && idle_) {
        // Keep it alive while its waiters resume: one of them may start new work.
        const auto idle = idle_;
        idle->complete();
    }
}

QCoro::Task<> TaskTracker::whenIdle()
{
    const auto self = self_;
    while (*self && (*self)->running_ > 0) {
        auto waiter = Completion::waitFor((*self)->idle_);
        co_await waiter;
    }
}

} // namespace tavelin

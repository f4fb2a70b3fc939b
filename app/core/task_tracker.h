#pragma once

#include "app/core/completion.h"

#include <QCoroTask>

#include <memory>

namespace tavelin {

// Starts work that nobody awaits (a background cache write, a refresh) and
// keeps count of it, so that its owner, or a test, can wait until all of it
// has ended instead of sleeping. Errors escaping a task are reported like
// those of startDetached.
class TaskTracker {
public:
    TaskTracker() = default;
    ~TaskTracker();
    TaskTracker(const TaskTracker&) = delete;
    TaskTracker& operator=(const TaskTracker&) = delete;

    void start(QCoro::Task<> task);

    // Tasks started and not yet ended.
    int running() const { return running_; }
    // Tasks started since this tracker was made.
    int started() const { return started_; }

    // Resumes once no task is running, including tasks started while
    // waiting; at once when none runs.
    QCoro::Task<> whenIdle();

private:
    static QCoro::Task<> track(std::shared_ptr<TaskTracker*> self, QCoro::Task<> task);
    void finished();

    int running_ = 0;
    int started_ = 0;
    std::shared_ptr<Completion> idle_;
    // Cleared when the tracker goes, so that tasks outliving it do not touch it.
    std::shared_ptr<TaskTracker*> self_ = std::make_shared<TaskTracker*>(this);
};

} // namespace tavelin

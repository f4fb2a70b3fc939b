#pragma once

#include "app/core/completion.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace tavelin {

// Runs jobs one after the other in the order they were queued, each starting
// once the one before it has finished (failed or not). A caller that awaits
// run() resumes when its own job is done.
class SerialQueue {
public:
    QCoro::Task<> run(std::function<QCoro::Task<>()> job)
    {
        auto previous = tail_;
        auto mine = std::make_shared<Completion>();
        tail_ = mine;
        if (previous) {
            auto waiter = Completion::waitFor(previous);
            co_await waiter;
        }
        std::exception_ptr error;
        try {
            co_await job();
        } catch (...) {
            error = std::current_exception();
        }
        mine->complete();
        if (error) std::rethrow_exception(error);
    }

private:
    std::shared_ptr<Completion> tail_;
};

} // namespace tavelin

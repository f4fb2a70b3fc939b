#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tavelin {

// Runs jobs one after the other in the order they were queued, each starting
// once the one before it has finished (failed or not). A caller that awaits
// run() resumes when its own job is done.
class SerialQueue {
public:
    QCoro::Task<> run(std::function<QCoro::Task<>()> job)
    {
        auto previous = tail_;
        auto mine = std::make_shared<Gate>();
        tail_ = mine;
        if (previous) {
            // A named awaiter: g++ 12 destroys a braced temporary awaiter twice.
            Waiter waiter(previous);
            co_await waiter;
        }
        std::exception_ptr error;
        try {
            co_await job();
        } catch (...) {
            error = std::current_exception();
        }
        mine->open();
        if (error) std::rethrow_exception(error);
    }

private:
    struct Gate {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
        void open()
        {
            done = true;
            auto ready = std::move(waiters);
            for (auto handle : ready) handle.resume();
        }
    };
    struct Waiter {
        explicit Waiter(std::shared_ptr<Gate> g) : gate(std::move(g)) {}
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return gate->done; }
        void await_suspend(std::coroutine_handle<> handle) { gate->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<Gate> tail_;
};

} // namespace tavelin

#pragma once

#include <coroutine>
#include <memory>
#include <vector>

namespace tavelin {

// A one-time event that coroutines can wait for: every waiter resumes when it
// completes; waiting after that finishes at once.
class Completion {
public:
    bool isDone() const { return done_; }

    void complete()
    {
        if (done_) return;
        done_ = true;
        auto ready = std::move(waiters_);
        waiters_.clear();
        for (auto handle : ready) handle.resume();
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Completion> completion) : completion_(std::move(completion)) {}
        bool await_ready() const noexcept { return completion_->done_; }
        void await_suspend(std::coroutine_handle<> handle) { completion_->waiters_.push_back(handle); }
        void await_resume() const noexcept {}

    private:
        std::shared_ptr<Completion> completion_;
    };

    // Keep the awaiter in a named variable before co_await: g++ 12 destroys a
    // temporary awaiter twice.
    static Awaiter waitFor(std::shared_ptr<Completion> completion) { return Awaiter(std::move(completion)); }

private:
    bool done_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace tavelin

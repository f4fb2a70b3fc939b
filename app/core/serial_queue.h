#pragma once

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

namespace tavelin {

// Runs asynchronous work one piece at a time, in the order it was queued: a
// piece starts only after the one before it has finished, whether that one
// succeeded or failed. A failure reaches only its own caller.
class SerialQueue {
public:
    template <class R>
    QCoro::Task<R> run(std::function<QCoro::Task<R>()> work)
    {
        auto state = state_;
        // Named awaiters: g++ 12 mishandles braced temporaries inside co_await.
        Turn turn{state};
        co_await turn;
        Release release{state};
        co_return co_await work();
    }

    bool isBusy() const { return state_->busy; }

private:
    struct State {
        bool busy = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

    struct Turn {
        std::shared_ptr<State> state;
        bool await_ready() const
        {
            if (state->busy) return false;
            state->busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    // Hands the turn to the next waiting piece, or frees the queue.
    struct Release {
        std::shared_ptr<State> state;
        ~Release()
        {
            if (state->waiting.empty()) {
                state->busy = false;
                return;
            }
            auto next = state->waiting.front();
            state->waiting.pop_front();
            next.resume();
        }
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tavelin

#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// One load that several callers await together: the first caller starts it,
// later callers join it while it runs, and every caller gets the same value
// (or the same exception). Once finished, the next start() begins a new load.
// A QCoro task can be awaited only once; this is the shared form.
template <class T>
class SharedLoad {
public:
    bool isRunning() const { return state_ && !state_->done; }

    // Joins the load in flight, or starts one with `load`.
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> load)
    {
        start(std::move(load));
        // A named awaiter: g++ 12 destroys a braced temporary inside co_await
        // twice, which here released the shared state one time too many.
        Waiter waiter{state_};
        co_return co_await waiter;
    }

    // Starts a load with `load` unless one is running, without waiting for it.
    void start(std::function<QCoro::Task<T>()> load)
    {
        if (isRunning()) return;
        auto state = std::make_shared<State>();
        state_ = state;
        drive(std::move(state), std::move(load));
    }

    // Awaits the load in flight; only while isRunning().
    QCoro::Task<T> join()
    {
        Waiter waiter{state_};
        co_return co_await waiter;
    }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Waiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume()
        {
            if (state->error) std::rethrow_exception(state->error);
            return *state->value;
        }
    };

    static QCoro::Task<> drive(std::shared_ptr<State> state, std::function<QCoro::Task<T>()> load)
    {
        try {
            state->value.emplace(co_await load());
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        auto waiters = std::move(state->waiters);
        state->waiters.clear();
        for (auto handle : waiters) handle.resume();
    }

    std::shared_ptr<State> state_;
};

} // namespace tavelin

#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace tavelin::testing {

namespace detail {
// Spins the event loop until `done`; throws after `limit` of real time.
inline void spinUntil(const bool& done, std::chrono::milliseconds limit)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done) {
        if (elapsed.elapsed() > limit.count()) {
            throw std::runtime_error("runTask: the task did not finish in time");
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}
} // namespace detail

// Runs the event loop until the task has finished and gives its value (or
// rethrows its exception). Fails loudly after `limit` of real time, so a task
// that never finishes does not hang the suite.
template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper();
    detail::spinUntil(done, limit);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto asValue = [&]() -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    runTask(asValue(), limit);
}

// Runs the event loop until the condition holds or `limit` passes; returns the condition.
template <class Predicate>
bool waitUntil(Predicate condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

} // namespace tavelin::testing

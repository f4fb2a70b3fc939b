#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>

namespace tavelin {

// Runs `work` on a pool thread and resumes the awaiting coroutine on its own
// thread with the value. The work takes and returns plain data only. What it
// throws reaches the awaiting coroutine unchanged (QtConcurrent alone would
// turn anything but a QException into QUnhandledException).
template <class Work>
QCoro::Task<std::invoke_result_t<Work&>> runInBackground(Work work)
{
    using T = std::invoke_result_t<Work&>;
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    // The worker fills an outcome that this side owns; the future carries no
    // value of its own, so nothing of T lives in Qt's result store.
    auto outcome = std::make_shared<Outcome>();
    QFuture<void> future = QtConcurrent::run([work = std::move(work), outcome]() mutable {
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await future;
    if (outcome->error) std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

} // namespace tavelin

#pragma once

#include "app/core/completion.h"
#include "app/core/scheduler.h"
#include "platform/backend/backend_errors.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace tavelin {

namespace detail {
template <class T>
struct TimeLimitRace {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
    std::shared_ptr<Completion> settled = std::make_shared<Completion>();
};

template <class T>
QCoro::Task<> runInRace(QCoro::Task<T> task, std::shared_ptr<TimeLimitRace<T>> race)
{
    try {
        race->value.emplace(co_await std::move(task));
    } catch (...) {
        race->error = std::current_exception();
    }
    race->finished = true;
    race->settled->complete();
}
} // namespace detail

// The task's value, or BackendTimeoutError once `limit` has passed on the
// scheduler. Tasks cannot be cancelled: one that runs out goes on in the
// background and its outcome is dropped.
template <class T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> task, std::shared_ptr<Scheduler> scheduler, Milliseconds limit, QString what)
{
    auto race = std::make_shared<detail::TimeLimitRace<T>>();
    // Started at once and left to run on its own; the race keeps its outcome.
    (void)detail::runInRace<T>(std::move(task), race);
    std::unique_ptr<TimerHandle> timer;
    if (!race->finished) {
        timer = scheduler->singleShot(limit, [settled = race->settled] { settled->complete(); });
        auto waiter = Completion::waitFor(race->settled);
        co_await waiter;
    }
    timer.reset();
    if (!race->finished) {
        throw BackendTimeoutError(what + QStringLiteral(" timed out after ") + QString::number(limit.count()) + QStringLiteral(" ms"));
    }
    if (race->error) std::rethrow_exception(race->error);
    co_return std::move(*race->value);
}

} // namespace tavelin

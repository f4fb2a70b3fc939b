#pragma once

#include <QCoroTask>

#include <exception>
#include <tuple>
#include <vector>

namespace tavelin {

// Tasks start at once when created, so awaiting them one after the other
// waits for all of them while they run side by side. Every task is awaited
// even when an earlier one failed; the first failure is rethrown after all
// have finished, so no task is left running unobserved.
template <class T>
QCoro::Task<std::vector<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<T> results;
    results.reserve(tasks.size());
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            results.push_back(co_await std::move(task));
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return results;
}

inline QCoro::Task<> whenAll(std::vector<QCoro::Task<>> tasks)
{
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

namespace detail {
template <class T>
QCoro::Task<> captureInto(QCoro::Task<T> task, std::optional<T>& slot)
{
    slot.emplace(co_await std::move(task));
}
} // namespace detail

// Several tasks of different value types, awaited together.
template <class... T>
QCoro::Task<std::tuple<T...>> whenAll(QCoro::Task<T>... tasks)
{
    std::tuple<std::optional<T>...> results;
    std::vector<QCoro::Task<>> waits;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (waits.push_back(detail::captureInto(std::move(tasks), std::get<I>(results))), ...);
    }(std::index_sequence_for<T...>{});
    co_await whenAll(std::move(waits));
    co_return std::apply([](auto&... slot) { return std::tuple<T...>(std::move(*slot)...); }, results);
}

} // namespace tavelin

#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace tavelin {

// Where large pure work (decoding, diffing, mapping of long lists) runs off
// the UI thread. Components take one so that tests can see which work went
// to a worker. A job takes and returns plain data only; what it throws
// reaches the awaiting coroutine.
class BackgroundExecutor {
public:
    virtual ~BackgroundExecutor() = default;

    // Runs the job on a pool thread; the awaiting coroutine resumes on its
    // own thread.
    virtual QCoro::Task<> run(std::function<void()> job);

    template <class Work>
    QCoro::Task<std::invoke_result_t<Work&>> compute(Work work)
    {
        using T = std::invoke_result_t<Work&>;
        auto out = std::make_shared<std::optional<T>>();
        std::function<void()> job = [work = std::move(work), out]() mutable { out->emplace(work()); };
        QCoro::Task<> running = run(std::move(job));
        co_await std::move(running);
        co_return std::move(**out);
    }
};

// The program's executor over the global thread pool.
std::shared_ptr<BackgroundExecutor> defaultBackgroundExecutor();

} // namespace tavelin

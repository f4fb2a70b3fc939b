/*
 * Hands jobs to runInBackground; only completion or the job's exception comes back.
 */
#include "app/core/background_executor.h"

#include "app/core/background_work.h"

namespace tavelin {

QCoro::Task<> BackgroundExecutor::run(std::function<void()> job)
{
    // Returns true because the result goes into a std::optional, which cannot hold void.
    auto running = runInBackground([job = std::move(job)]() {
        job();
        return true;
    });
    co_await std::move(running);
}

std::shared_ptr<BackgroundExecutor> defaultBackgroundExecutor()
{
    static const auto executor = std::make_shared<BackgroundExecutor>();
    return executor;
}

} // namespace tavelin

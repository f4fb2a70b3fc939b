/*
 * Runs tasks nobody awaits inside a wrapper coroutine that catches what escapes and passes it to
 * one process-wide handler, or to the log while none is set.
 */
#include "app/core/detached_task.h"

#include "app/core/app_logger.h"
#include "app/core/crash_reporter.h"
#include "app/core/errors.h"

namespace tavelin {
namespace {

UncaughtAsyncErrorHandler& handlerSlot()
{
    static UncaughtAsyncErrorHandler handler;
    return handler;
}

// Takes the task by value so that the coroutine frame owns it across suspension.
QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtAsyncError(std::current_exception());
    }
}

} // namespace

void setUncaughtAsyncErrorHandler(UncaughtAsyncErrorHandler handler)
{
    handlerSlot() = std::move(handler);
}

void reportUncaughtAsyncError(std::exception_ptr error)
{
    // Taken after the catch, so it shows the catching side; the throwing frames are already
    // unwound.
    const QString stack = currentStackTrace();
    if (const auto& handler = handlerSlot()) {
        handler(error, stack);
        return;
    }
    AppLogger().logError(QStringLiteral("Uncaught error in asynchronous work: ") + describeException(error), QStringLiteral("startDetached"));
}

void startDetached(QCoro::Task<> task)
{
    // The returned task keeps running on its own once dropped.
    (void)guarded(std::move(task));
}

} // namespace tavelin

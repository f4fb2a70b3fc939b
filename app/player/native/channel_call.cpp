/*
 * Turns a channel's callback-style reply into a task that a coroutine can await.
 */
#include "app/player/native/channel_call.h"

#include "app/core/completion.h"

#include <optional>

namespace tavelin {

QCoro::Task<MethodResult> callChannel(const MethodChannel& channel, QString method, QVariant arguments, QObject* context)
{
    auto answered = std::make_shared<Completion>();
    auto result = std::make_shared<std::optional<MethodResult>>();
    // The callback stores the reply before completing, because the resumed code dereferences the
    // optional; both objects are shared so that they outlive either side.
    channel.invokeMethod(method, std::move(arguments), context, [answered, result](const MethodResult& reply) {
        *result = reply;
        answered->complete();
    });
    auto waiting = Completion::waitFor(answered);
    co_await waiting;
    co_return std::move(**result);
}

} // namespace tavelin

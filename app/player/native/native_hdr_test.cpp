/*
 * Sends "close" over the HDR test channel and maps the kind of reply to a Result.
 */
#include "app/player/native/native_hdr_test.h"

#include "app/player/native/channel_call.h"
#include "app/player/native/native_channels.h"

namespace tavelin {

QCoro::Task<Result<bool>> closeNativeHdrTest(std::shared_ptr<MethodMessenger> toNative, QObject* context)
{
    const MethodChannel channel(kNativeHdrTestChannel, std::move(toNative));
    const MethodResult reply = co_await callChannel(channel, QStringLiteral("close"), {}, context);
    switch (reply.kind()) {
    case MethodResult::Kind::success: co_return Result<bool>::success(true);
    case MethodResult::Kind::error: co_return Result<bool>::failure(reply.errorCode());
    // Leaves the switch for the return below, which also covers a kind outside the three cases.
    case MethodResult::Kind::notImplemented: break;
    }
    co_return Result<bool>::failure(kNativeTestUnavailable);
}

} // namespace tavelin

/*
 * Turns each call on the hang-watchdog channel into one reply, and a reported hang into a crash
 * record on the way. The registered lambda replies with whatever the handler returns, so unknown
 * methods and malformed arguments get an empty success rather than silence. The duration is
 * accepted by its type, not by whether it could be converted.
 */
#include "app/root/lifecycle/hang_watchdog_handler.h"

#include "app/core/crash_reporter.h"
#include "platform/embedding/hang_watchdog_channel.h"

#include <QVariantMap>

#include <optional>

namespace tavelin {
namespace {

const QString kHangKey = QStringLiteral("main_thread_hang_ms");
const QString kHangReason = QStringLiteral("iOS/macOS main-thread hang watchdog");

// The duration when it is an integer; a real, a text or a null is none.
std::optional<qint64> integerDuration(const QVariant& arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = arguments.toMap();
    const auto found = map.constFind(kHangWatchdogDurationKey);
    if (found == map.constEnd()) return std::nullopt;
    // The type is tested first because toLongLong() alone would also accept a text such as "1500".
    switch (found->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return found->toLongLong();
    default:
        return std::nullopt;
    }
}

} // namespace

MethodResult handleHangWatchdogCall(CrashReporter& reporter, const MethodCall& call)
{
    if (call.method == kHangWatchdogPing) return MethodResult::success(true);
    if (call.method == kHangWatchdogHangDetected) {
        if (const std::optional<qint64> duration = integerDuration(call.arguments)) {
            // The key is set first so that it is in place when the error is recorded. A duration
            // of 2300 gives the key 2300 and the text "Main thread hang, ~2300ms". The stack is
            // taken while this report is handled, not during the hang it describes.
            reporter.setCustomKey(kHangKey, *duration);
            reporter.recordError(QStringLiteral("Main thread hang, ~%1ms").arg(*duration), currentStackTrace(), kHangReason);
        }
    }
    return MethodResult::success();
}

void registerHangWatchdogHandler(std::shared_ptr<CrashReporter> reporter, MethodMessenger& messenger, QObject* context)
{
    // The lambda owns a share of the reporter, so the reporter lives at least as long as the
    // installed handler.
    messenger.setHandler(kHangWatchdogChannel, context, [reporter = std::move(reporter)](const MethodCall& call, const MethodReply& reply) {
        reply(handleHangWatchdogCall(*reporter, call));
    });
}

} // namespace tavelin

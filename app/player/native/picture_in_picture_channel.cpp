/*
 * Carries picture-in-picture traffic between the app and the platform over two method channels of
 * the same name, one per direction. Platform calls arrive at the handler set in the constructor,
 * pass through handle() and leave as Qt signals. The app's own calls go out on the other channel
 * as a method name with plain values. Only enter() waits for a reply.
 */
#include "app/player/native/picture_in_picture_channel.h"

#include "app/player/native/channel_call.h"
#include "app/player/native/native_channels.h"

#include <QPointer>

#include <optional>

namespace tavelin {
namespace {

// Matches the whole name, case included, so "Pause" gives nullopt and the caller emits nothing.
std::optional<PictureInPictureAction> actionNamed(const QString& name)
{
    if (name == QStringLiteral("togglePlayback")) return PictureInPictureAction::togglePlayback;
    if (name == QStringLiteral("rewind")) return PictureInPictureAction::rewind;
    if (name == QStringLiteral("forward")) return PictureInPictureAction::forward;
    if (name == QStringLiteral("pause")) return PictureInPictureAction::pause;
    return std::nullopt;
}

} // namespace

PictureInPictureChannel::PictureInPictureChannel(const NativeMessengers& messengers, QObject* parent)
    : QObject(parent), toNative_(kPictureInPictureChannel, messengers.toNative), toApp_(kPictureInPictureChannel, messengers.toApp)
{
    // The signals are emitted before the reply goes out. The reply is a success even for a method
    // or action name that handle() does not recognise.
    toApp_.setMethodCallHandler(this, [this](const MethodCall& call, const MethodReply& reply) {
        handle(call);
        reply.success();
    });
}

PictureInPictureChannel::~PictureInPictureChannel()
{
    // The handler captures this, so it is replaced by an empty one before the object goes away.
    toApp_.setMethodCallHandler(this, {});
}

void PictureInPictureChannel::handle(const MethodCall& call)
{
    // Only a real boolean can turn a flag on: the number 1, the text "true" or a missing argument
    // all read as false. For "action" the argument is a name, and this value goes unused.
    const bool on = call.arguments.typeId() == QMetaType::Bool && call.arguments.toBool();
    if (call.method == QStringLiteral("modeChanged")) {
        Q_EMIT modeChanged(on);
    } else if (call.method == QStringLiteral("transitioning")) {
        Q_EMIT transitioningChanged(on);
    } else if (call.method == QStringLiteral("action")) {
        if (const auto action = actionNamed(call.arguments.toString())) Q_EMIT actionRequested(*action);
    }
}

void PictureInPictureChannel::drawn() const
{
    toNative_.invokeMethod(QStringLiteral("drawn"));
}

void PictureInPictureChannel::progress(std::chrono::milliseconds position, std::chrono::milliseconds duration) const
{
    toNative_.invokeMethod(QStringLiteral("progress"), QVariantMap{{QStringLiteral("positionMs"), static_cast<qint64>(position.count())},
                                                          {QStringLiteral("durationMs"), static_cast<qint64>(duration.count())}});
}

void PictureInPictureChannel::configure(const PictureInPictureConfig& config) const
{
    // The frame is held as edges but sent as a corner and a size: left 100 and right 740 become
    // frameLeft 100 and frameWidth 640.
    toNative_.invokeMethod(QStringLiteral("configure"), QVariantMap{
                                                           {QStringLiteral("enabled"), config.enabled},
                                                           {QStringLiteral("autoEnter"), config.autoEnter},
                                                           {QStringLiteral("playing"), config.playing},
                                                           {QStringLiteral("seekable"), config.seekable},
                                                           {QStringLiteral("width"), config.width},
                                                           {QStringLiteral("height"), config.height},
                                                           {QStringLiteral("frameLeft"), config.frame.left},
                                                           {QStringLiteral("frameTop"), config.frame.top},
                                                           {QStringLiteral("frameWidth"), config.frame.right - config.frame.left},
                                                           {QStringLiteral("frameHeight"), config.frame.bottom - config.frame.top},
                                                           {QStringLiteral("playLabel"), config.labels.play},
                                                           {QStringLiteral("pauseLabel"), config.labels.pause},
                                                           {QStringLiteral("rewindLabel"), config.labels.rewind},
                                                           {QStringLiteral("forwardLabel"), config.labels.forward},
                                                       });
}

QCoro::Task<bool> PictureInPictureChannel::enter()
{
    const MethodResult reply = co_await callChannel(toNative_, QStringLiteral("enter"), {}, this);
    // The type is checked because toBool() would also turn a number or a text into a boolean. A
    // successful reply of 1 therefore still counts as not entered.
    co_return reply.isSuccess() && reply.value().typeId() == QMetaType::Bool && reply.value().toBool();
}

void PictureInPictureChannel::exit() const
{
    toNative_.invokeMethod(QStringLiteral("exit"));
}

} // namespace tavelin

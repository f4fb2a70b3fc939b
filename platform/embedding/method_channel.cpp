/*
 * Carries calls from a channel's sender to its handler and one answer back, using the Qt event
 * queues of the objects involved. The messenger looks up the handler under its lock and posts the
 * call to the handler's context. The reply object passed along posts the result to the reply
 * context, or runs the callback directly when there is none. Each delivery target shares a
 * mutex-guarded pointer with a destroyed handler that clears it.
 */
#include "platform/embedding/method_channel.h"

#include <atomic>

namespace tavelin {

MethodResult MethodResult::success(QVariant value)
{
    MethodResult result;
    result.value_ = std::move(value);
    return result;
}

MethodResult MethodResult::error(QString code, QString message, QVariant details)
{
    MethodResult result;
    result.kind_ = Kind::error;
    result.code_ = std::move(code);
    result.message_ = std::move(message);
    // Details share the field of a success value, so value() returns them for an error.
    result.value_ = std::move(details);
    return result;
}

MethodResult MethodResult::notImplemented()
{
    MethodResult result;
    result.kind_ = Kind::notImplemented;
    return result;
}

DeliveryTarget::DeliveryTarget(QObject* object)
{
    slot_->object = object;
    if (!object) return;
    // Runs on the destroying thread before the object's queued work is
    // thrown away, so nothing can be queued to it after this.
    watch_ = QObject::connect(object, &QObject::destroyed, [slot = slot_] {
        // The lambda co-owns the slot, so the slot outlives a DeliveryTarget destroyed while this
        // runs.
        std::lock_guard lock(slot->mutex);
        slot->object = nullptr;
    });
}

DeliveryTarget::~DeliveryTarget()
{
    QObject::disconnect(watch_);
}

bool DeliveryTarget::post(std::function<void()> work)
{
    // Held through the queuing as well: a destroying thread waits for this lock, so the object
    // cannot vanish between check and use.
    std::lock_guard lock(slot_->mutex);
    if (!slot_->object) return false;
    QMetaObject::invokeMethod(slot_->object, std::move(work), Qt::QueuedConnection);
    return true;
}

struct MethodReply::State {
    std::shared_ptr<DeliveryTarget> target;
    MethodReplyCallback callback;
    std::atomic<bool> answered{false};
};

void MethodReply::operator()(MethodResult result) const
{
    // The exchange is atomic: of two threads answering at once, one reads false and goes on, the
    // other reads true and returns.
    if (!state_ || state_->answered.exchange(true)) return;
    if (!state_->callback) return;
    if (!state_->target) {
        state_->callback(result);
        return;
    }
    state_->target->post([callback = state_->callback, result = std::move(result)] { callback(result); });
}

void MethodMessenger::setHandler(const QString& channel, QObject* context, MethodCallHandler handler)
{
    std::lock_guard lock(mutex_);
    if (!handler || !context) {
        handlers_.remove(channel);
        return;
    }
    handlers_.insert(channel, Registration{std::make_shared<DeliveryTarget>(context), std::move(handler)});
}

void MethodMessenger::send(const QString& channel, MethodCall call, QObject* replyContext, MethodReplyCallback callback)
{
    auto state = std::make_shared<MethodReply::State>();
    state->callback = std::move(callback);
    if (state->callback && replyContext) state->target = std::make_shared<DeliveryTarget>(replyContext);
    const MethodReply reply(state);

    // Copied out so the lock is not held while posting; the copy keeps the target alive if
    // setHandler replaces the entry meanwhile.
    Registration registration;
    {
        std::lock_guard lock(mutex_);
        const auto found = handlers_.constFind(channel);
        if (found != handlers_.constEnd()) registration = *found;
    }
    // A handler whose object is gone counts as none.
    const bool queued = registration.handler && registration.target->post([handler = registration.handler, call = std::move(call), reply] {
        handler(call, reply);
    });
    if (!queued) {
        // Posted so that the callback never runs inside send; without a target it runs right here,
        // before send returns.
        if (state->target) {
            state->target->post([reply] { reply(MethodResult::notImplemented()); });
        } else {
            reply(MethodResult::notImplemented());
        }
    }
}

MethodChannel::MethodChannel(QString name, std::shared_ptr<MethodMessenger> messenger) : name_(std::move(name)), messenger_(std::move(messenger)) {}

void MethodChannel::setMethodCallHandler(QObject* context, MethodCallHandler handler)
{
    messenger_->setHandler(name_, context, std::move(handler));
}

void MethodChannel::invokeMethod(const QString& method, QVariant arguments, QObject* replyContext, MethodReplyCallback callback) const
{
    messenger_->send(name_, MethodCall{method, std::move(arguments)}, replyContext, std::move(callback));
}

} // namespace tavelin

#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>

namespace tavelin {

// One call on a method channel: the method's name and its arguments, made of
// the standard kinds only (null, booleans, integers, reals, texts, bytes,
// lists and maps with text keys).
struct MethodCall {
    QString method;
    QVariant arguments;
};

// The answer to a call: a value, an error, or "not implemented" when nobody
// handles the channel.
class MethodResult {
public:
    enum class Kind { success, error, notImplemented };

    static MethodResult success(QVariant value = {});
    static MethodResult error(QString code, QString message = {}, QVariant details = {});
    static MethodResult notImplemented();

    Kind kind() const { return kind_; }
    bool isSuccess() const { return kind_ == Kind::success; }
    const QVariant& value() const { return value_; }
    const QString& errorCode() const { return code_; }
    const QString& errorMessage() const { return message_; }

private:
    Kind kind_ = Kind::success;
    QVariant value_;
    QString code_;
    QString message_;
};

using MethodReplyCallback = std::function<void(const MethodResult& result)>;

// Where a reply or a call is delivered: an object and its thread. Once the
// object is destroyed nothing more reaches it. Safe to use from any thread.
class DeliveryTarget {
public:
    explicit DeliveryTarget(QObject* object);
    ~DeliveryTarget();
    DeliveryTarget(const DeliveryTarget&) = delete;
    DeliveryTarget& operator=(const DeliveryTarget&) = delete;

    // Queues `work` on the object's thread; false when the object is gone.
    bool post(std::function<void()> work);

private:
    struct Slot {
        std::mutex mutex;
        QObject* object = nullptr;
    };
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
    QMetaObject::Connection watch_;
};

// Answers one call. Copies share the answer; the first answer counts and
// later ones are ignored. Usable from any thread.
class MethodReply {
public:
    MethodReply() = default;
    void operator()(MethodResult result) const;
    void success(QVariant value = {}) const { (*this)(MethodResult::success(std::move(value))); }

private:
    friend class MethodMessenger;
    struct State;
    explicit MethodReply(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, const MethodReply& reply)>;

// The meeting point of the channels between the host program and the app:
// at most one handler per channel name, running on the thread of the object
// it was installed with. Calls may come from any thread; they always arrive
// later, never inside the sending call, and so do replies that have a reply
// context to go to.
class MethodMessenger {
public:
    MethodMessenger() = default;
    MethodMessenger(const MethodMessenger&) = delete;
    MethodMessenger& operator=(const MethodMessenger&) = delete;

    // Installs the handler of a channel, in place of an earlier one; an
    // empty handler removes it. The handler runs on `context`'s thread and
    // goes away with `context`.
    void setHandler(const QString& channel, QObject* context, MethodCallHandler handler);

    // Sends a call. Its reply reaches `callback` on `replyContext`'s thread,
    // and nothing arrives once `replyContext` is gone; without a reply
    // context the callback runs on the thread that answers. A channel without
    // a handler replies "not implemented".
    void send(const QString& channel, MethodCall call, QObject* replyContext = nullptr, MethodReplyCallback callback = {});

private:
    struct Registration {
        std::shared_ptr<DeliveryTarget> target;
        MethodCallHandler handler;
    };

    std::mutex mutex_;
    QHash<QString, Registration> handlers_;
};

// A named channel over a messenger.
class MethodChannel {
public:
    MethodChannel(QString name, std::shared_ptr<MethodMessenger> messenger);

    const QString& name() const { return name_; }

    void setMethodCallHandler(QObject* context, MethodCallHandler handler);
    void invokeMethod(const QString& method, QVariant arguments = {}, QObject* replyContext = nullptr, MethodReplyCallback callback = {}) const;

private:
    QString name_;
    std::shared_ptr<MethodMessenger> messenger_;
};

} // namespace tavelin

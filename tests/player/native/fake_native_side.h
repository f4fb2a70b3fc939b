#pragma once

#include "app/player/native/native_channels.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace tavelin::testing {

// The native end of a channel, as a platform host would serve it: records
// every call and answers with `answer` (success without a value unless set).
class FakeNativeSide {
public:
    FakeNativeSide(const NativeMessengers& messengers, QString channel)
        : messengers_(messengers), channel_(std::move(channel))
    {
        messengers_.toNative->setHandler(channel_, &context_, [this](const MethodCall& call, const MethodReply& reply) {
            calls.append(call);
            reply(answer ? answer(call) : MethodResult::success());
        });
    }

    // Sends an event to the app, as the native side would.
    void sendToApp(const QString& method, QVariant arguments = {})
    {
        messengers_.toApp->send(channel_, MethodCall{method, std::move(arguments)});
    }

    QStringList methods() const
    {
        QStringList names;
        for (const MethodCall& call : calls) names.append(call.method);
        return names;
    }

    QList<MethodCall> calls;
    std::function<MethodResult(const MethodCall&)> answer;

private:
    QObject context_;
    NativeMessengers messengers_;
    QString channel_;
};

// Delivers what the channels have queued.
inline void deliver()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace tavelin::testing

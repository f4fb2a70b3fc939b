/*
 * Sends calls through a MethodMessenger, directly or by way of a MethodChannel, and checks where,
 * and how often, they are answered. A handler is registered under a channel name together with an
 * object, and it runs on the thread that object lives on; the result comes back on the caller's
 * thread. Both ends depend on the life of their QObject: a call whose handler object is gone ends
 * as notImplemented, and an answer for a destroyed caller is dropped. Results arrive after the
 * sending call has returned, so the tests wait before they look.
 */
#include "platform/embedding/method_channel.h"
#include "tests/support/run_task.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

const QString kChannel = QStringLiteral("com.tavelin.iptv/test");

// A thread with an event loop and an object living on it.
class WorkerThread {
public:
    WorkerThread()
    {
        object->moveToThread(&thread);
        thread.start();
    }
    ~WorkerThread()
    {
        // The object must die on the thread it lives on, while that thread's event loop still
        // runs. The blocking call returns once the delete is done; after quit() nobody would take
        // it up and this thread would wait forever.
        QMetaObject::invokeMethod(object, [this] { delete object; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QThread thread;
    QObject* object = new QObject;
};

TEST(MethodChannelTest, ACallCrossesToTheHandlersThreadAndItsReplyComesBackToTheCallers)
{
    WorkerThread worker;
    auto messenger = std::make_shared<MethodMessenger>();
    // Atomic because the handler writes it on the worker thread while the test reads it here.
    std::atomic<QThread*> handledOn = nullptr;
    MethodChannel(kChannel, messenger).setMethodCallHandler(worker.object, [&](const MethodCall& call, const MethodReply& reply) {
        handledOn = QThread::currentThread();
        reply.success(call.arguments.toMap().value(QStringLiteral("n")).toInt() + 1);
    });

    QObject caller;
    std::optional<MethodResult> result;
    QThread* repliedOn = nullptr;
    bool returned = false;
    MethodChannel(kChannel, messenger).invokeMethod(QStringLiteral("next"), QVariantMap{{QStringLiteral("n"), 41}}, &caller, [&](const MethodResult& r) {
        result = r;
        repliedOn = QThread::currentThread();
        EXPECT_TRUE(returned) << "a reply never arrives inside the sending call";
    });
    returned = true;
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 2s));
    EXPECT_EQ(handledOn.load(), &worker.thread);
    EXPECT_EQ(repliedOn, QThread::currentThread());
    EXPECT_TRUE(result->isSuccess());
    EXPECT_EQ(result->value().toInt(), 42);
}

TEST(MethodChannelTest, WithoutALiveHandlerTheCallIsNotImplemented)
{
    auto messenger = std::make_shared<MethodMessenger>();
    QObject caller;
    std::vector<MethodResult::Kind> kinds;
    const auto call = [&] {
        messenger->send(kChannel, MethodCall{QStringLiteral("ping"), {}}, &caller, [&](const MethodResult& r) { kinds.push_back(r.kind()); });
    };
    call();
    {
        // The handler is tied to this object, which dies at the end of the block, so the second
        // call finds no live handler although one was set.
        QObject gone;
        messenger->setHandler(kChannel, &gone, [](const MethodCall&, const MethodReply& reply) { reply.success(true); });
    }
    call();
    QObject handlerSide;
    messenger->setHandler(kChannel, &handlerSide, [](const MethodCall&, const MethodReply& reply) { reply.success(true); });
    // An empty function takes the handler away again, even though handlerSide is still alive when
    // the third call is made.
    messenger->setHandler(kChannel, &handlerSide, {});
    call();
    ASSERT_TRUE(waitUntil([&] { return kinds.size() == 3; }, 2s));
    for (const auto kind : kinds) EXPECT_EQ(kind, MethodResult::Kind::notImplemented);
}

TEST(MethodChannelTest, OnlyTheFirstAnswerCountsAndNothingReachesACallerThatIsGone)
{
    auto messenger = std::make_shared<MethodMessenger>();
    QObject handlerSide;
    std::vector<MethodReply> kept;
    messenger->setHandler(kChannel, &handlerSide, [&](const MethodCall&, const MethodReply& reply) {
        reply(MethodResult::error(QStringLiteral("busy")));
        reply.success(true);
        // A reply can be copied and used after the handler has returned. This one is already
        // answered; it leaves kept at size 1, which is why the second half waits for 2.
        kept.push_back(reply);
    });

    QObject caller;
    std::vector<MethodResult> results;
    messenger->send(kChannel, MethodCall{QStringLiteral("a"), {}}, &caller, [&](const MethodResult& r) { results.push_back(r); });
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }, 2s));
    EXPECT_EQ(results.front().kind(), MethodResult::Kind::error);
    EXPECT_EQ(results.front().errorCode(), QStringLiteral("busy"));

    // A caller destroyed before the answer is handled hears nothing.
    bool heard = false;
    auto* shortLived = new QObject;
    // Replaces the first handler on the same channel. This one gives no answer, so the test can
    // delete the caller before answering.
    messenger->setHandler(kChannel, &handlerSide, [&](const MethodCall&, const MethodReply& reply) { kept.push_back(reply); });
    messenger->send(kChannel, MethodCall{QStringLiteral("b"), {}}, shortLived, [&](const MethodResult&) { heard = true; });
    ASSERT_TRUE(waitUntil([&] { return kept.size() == 2; }, 2s));
    delete shortLived;
    kept.back().success(true);
    // Gives a wrongly queued delivery its chance to run, so that heard staying false means
    // something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
}

} // namespace
} // namespace tavelin

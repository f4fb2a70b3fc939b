#include "platform/securestore/keychain_thread.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

// Waits without handling this thread's events, as a main thread drawing a
// frame for an expose waits.
template <class Condition>
bool cameWhileBusy(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return condition();
}

TEST(KeychainThreadTest, AJobRunsAndIsAnsweredOnItsThreadWhileTheCallerIsBusy)
{
    auto ranOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    auto answered = std::make_shared<std::atomic<bool>>(false);
    KeychainThread::Start start = [ranOn, answered](QObject* owner, const KeychainThread::Finished& finished) {
        ranOn->store(QThread::currentThread());
        EXPECT_EQ(owner->thread(), QThread::currentThread()) << "jobs belong to the keychain thread";
        finished(KeychainReply::ok(QStringLiteral("value")));
        answered->store(true);
    };
    auto running = KeychainThread::instance().run(std::move(start));
    ASSERT_TRUE(cameWhileBusy([&] { return answered->load(); }));
    EXPECT_NE(ranOn->load(), QThread::currentThread());

    const KeychainReply reply = runTask(std::move(running));
    EXPECT_EQ(reply.status, KeychainReply::Status::ok);
    EXPECT_EQ(reply.value, QStringLiteral("value"));
}

TEST(KeychainThreadTest, JobsRunOneThreadAndAnswerEachTheirOwnCaller)
{
    auto threads = std::make_shared<std::vector<QThread*>>();
    std::vector<QCoro::Task<KeychainReply>> running;
    for (int i = 0; i < 8; ++i) {
        KeychainThread::Start start = [threads, i](QObject*, const KeychainThread::Finished& finished) {
            threads->push_back(QThread::currentThread());
            finished(i % 2 ? KeychainReply::ok(QString::number(i)) : KeychainReply::failure(KeychainReply::Status::notFound, QStringLiteral("none")));
        };
        running.push_back(KeychainThread::instance().run(std::move(start)));
    }
    for (int i = 0; i < 8; ++i) {
        const KeychainReply reply = runTask(std::move(running[i]));
        EXPECT_EQ(reply.status, i % 2 ? KeychainReply::Status::ok : KeychainReply::Status::notFound) << i;
        EXPECT_EQ(reply.value, i % 2 ? QString::number(i) : QString()) << i;
    }
    ASSERT_EQ(threads->size(), 8u);
    for (QThread* thread : *threads) EXPECT_EQ(thread, threads->front());
}

TEST(KeychainThreadTest, AnAnswerAfterTheCallerHasGoneIsDropped)
{
    auto later = std::make_shared<KeychainThread::Finished>();
    auto owner = std::make_shared<std::atomic<QObject*>>(nullptr);
    {
        KeychainThread::Start start = [later, owner](QObject* jobOwner, const KeychainThread::Finished& finished) {
            *later = finished;
            owner->store(jobOwner);
        };
        auto running = KeychainThread::instance().run(std::move(start));
        ASSERT_TRUE(cameWhileBusy([&] { return owner->load() != nullptr; }));
        // The awaiting side ends (the program's end) before the keychain answers.
    }
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(owner->load(), [later, delivered] {
        (*later)(KeychainReply::ok(QStringLiteral("late")));
        *later = nullptr;
        delivered->store(true);
    });
    ASSERT_TRUE(cameWhileBusy([&] { return delivered->load(); }));
    QCoreApplication::processEvents();
}

} // namespace
} // namespace tavelin

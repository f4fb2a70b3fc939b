#include "host/main_thread_hang_watchdog.h"
#include "platform/embedding/hang_watchdog_channel.h"
#include "platform/embedding/method_channel.h"
#include "tests/support/run_task.h"

#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <thread>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// The watchdog on its real thread and timer, with the app's side played by a
// handler on this (the main) thread that answers every ping at once, as the
// app does. Blocking this thread is the hang.
class MainThreadHangWatchdogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        messenger->setHandler(kHangWatchdogChannel, &appSide, [this](const MethodCall& call, const MethodReply& reply) {
            if (call.method == kHangWatchdogPing) ++pings;
            if (call.method == kHangWatchdogHangDetected) hangs.append(call.arguments.toMap().value(kHangWatchdogDurationKey).toLongLong());
            reply.success(call.method == kHangWatchdogPing ? QVariant(true) : QVariant());
        });
        watchdog.setOnHang(hangReporterFor(channel));
        watchdog.start(channel);
    }

    // Waits for a ping and its answer, so that the next ping is about a
    // second away: a block that starts now starts with no ping outstanding.
    void afterAnsweredPing()
    {
        const int seen = pings;
        ASSERT_TRUE(waitUntil([&] { return pings > seen; }, 3s));
    }
    static void blockMainThread(std::chrono::milliseconds length) { std::this_thread::sleep_for(length); }

    QObject appSide;
    std::shared_ptr<MethodMessenger> messenger = std::make_shared<MethodMessenger>();
    std::shared_ptr<MethodChannel> channel = std::make_shared<MethodChannel>(kHangWatchdogChannel, messenger);
    MainThreadHangWatchdog watchdog;
    int pings = 0;
    QList<qint64> hangs;
};

TEST_F(MainThreadHangWatchdogTest, AShortBlockIsNoHangAndALongOneIsReportedOnceWithItsLength)
{
    afterAnsweredPing();
    blockMainThread(3s);
    // The ping sent during the block is answered now, two seconds late.
    QTest::qWait(2500);
    EXPECT_TRUE(hangs.isEmpty());

    afterAnsweredPing();
    // Stamped by the first tick after the block began (within its first
    // second). The tick that finds it 5 s old comes 5 s later, or a second
    // after that when the stamping tick ran a little later than this one: a
    // block of exactly 7 s would race that tick against the answer. Half a
    // second more keeps the hang certain: 6500 to 7500 ms.
    blockMainThread(7500ms);
    ASSERT_TRUE(waitUntil([&] { return !hangs.isEmpty(); }, 3s));
    // A loaded machine may run the tick or the answer late (under the
    // sanitizers, with every core busy, by most of a second), hence the margin.
    constexpr qint64 kSchedulingMargin = 1000;
    EXPECT_GE(hangs.first(), 6500 - kSchedulingMargin);
    EXPECT_LE(hangs.first(), 7500 + kSchedulingMargin);
    // Pinging goes on, and the one hang stays one report.
    afterAnsweredPing();
    afterAnsweredPing();
    EXPECT_EQ(hangs.size(), 1);
}

TEST_F(MainThreadHangWatchdogTest, WhilePausedNothingIsPingedOrReportedAndResumingPingsAgain)
{
    afterAnsweredPing();
    blockMainThread(7s);
    // Inactive before the late answer could be handled: that ping is forgotten.
    watchdog.pause();
    QTest::qWait(2500);
    EXPECT_TRUE(hangs.isEmpty());
    const int pingsWhilePaused = pings;
    QTest::qWait(1500);
    EXPECT_EQ(pings, pingsWhilePaused) << "no ping while paused";

    watchdog.resume();
    afterAnsweredPing();
    EXPECT_TRUE(hangs.isEmpty());
}

TEST_F(MainThreadHangWatchdogTest, ASecondStartKeepsTheFirstChannelAndTheOneTimer)
{
    auto otherMessenger = std::make_shared<MethodMessenger>();
    int otherPings = 0;
    otherMessenger->setHandler(kHangWatchdogChannel, &appSide, [&](const MethodCall&, const MethodReply& reply) {
        ++otherPings;
        reply.success(true);
    });
    watchdog.start(std::make_shared<MethodChannel>(kHangWatchdogChannel, otherMessenger));
    const int before = pings;
    QTest::qWait(3200);
    EXPECT_EQ(otherPings, 0);
    // One timer: about one ping a second, not two.
    EXPECT_GE(pings - before, 2);
    EXPECT_LE(pings - before, 4);
}

} // namespace
} // namespace tavelin

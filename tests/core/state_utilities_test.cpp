#include "app/core/minute_clock.h"
#include "app/core/refresh_throttle.h"
#include "app/core/state_holder.h"
#include "app/kit/links/external_links.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;
using testing::ManualScheduler;
using testing::runTask;

TEST(RefreshThrottleTest, DueAtTheIntervalAndAfterReset)
{
    auto clock = std::make_shared<ManualClock>();
    RefreshThrottle throttle(300s, clock);
    EXPECT_TRUE(throttle.isDue());
    throttle.markNow();
    clock->advance(299s);
    EXPECT_FALSE(throttle.isDue());
    clock->advance(1s);
    EXPECT_TRUE(throttle.isDue());
    throttle.markNow();
    EXPECT_FALSE(throttle.isDue());
    throttle.reset();
    EXPECT_TRUE(throttle.isDue());
}

TEST(MinuteClockTest, TicksOnlyWhileObservedWithOneTimer)
{
    auto scheduler = std::make_shared<ManualScheduler>();
    MinuteClock clock(scheduler->clock(), scheduler);
    int ticksA = 0;
    int ticksB = 0;
    EXPECT_EQ(scheduler->pendingCount(), 0);

    const int a = clock.addListener([&] { ++ticksA; });
    scheduler->advance(30s);
    const int b = clock.addListener([&] { ++ticksB; });
    EXPECT_EQ(scheduler->pendingCount(), 1);
    // The second listener does not re-align the period.
    scheduler->advance(30s);
    EXPECT_EQ(ticksA, 1);
    EXPECT_EQ(ticksB, 1);
    EXPECT_EQ(clock.now(), scheduler->clock()->now().toLocal());

    clock.removeListener(a);
    clock.removeListener(b);
    EXPECT_EQ(scheduler->pendingCount(), 0);
    scheduler->advance(120s);
    EXPECT_EQ(ticksA, 1);

    // A new listener starts a fresh period from its arrival.
    scheduler->advance(10s);
    clock.addListener([&] { ++ticksA; });
    scheduler->advance(59s);
    EXPECT_EQ(ticksA, 1);
    scheduler->advance(1s);
    EXPECT_EQ(ticksA, 2);
}

struct CounterState {
    int value = 0;
    bool operator==(const CounterState&) const = default;
};

TEST(EmitIfOpenTest, SkipsEqualStatesAndClosedHolders)
{
    StateHolder<CounterState> holder(CounterState{});
    QSignalSpy spy(&holder, &StateHolderBase::stateChanged);
    emitIfOpen(holder, CounterState{0}); // the first publication always notifies
    emitIfOpen(holder, CounterState{0});
    emitIfOpen(holder, CounterState{1});
    EXPECT_EQ(spy.count(), 2);
    holder.close();
    emitIfOpen(holder, CounterState{2});
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(holder.state().value, 1);
}

class RecordingLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QUrl url) override
    {
        opened.append(url);
        co_return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
};

TEST(ExternalLinksTest, StoreLinkRule)
{
    struct Case {
        const char* text;
        bool allowed;
    };
    const Case cases[] = {
        {"  https://tavelin.tv/help  ", true},
        {"HTTPS://tavelin.tv", true},
        {"https:///nohost", false},
        {"http://tavelin.tv", false},
        {"market://details?id=tv.tavelin", true},
        {"itms-apps://apps.apple.com/app/id1", true},
        {"itms-appss:id1", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isStoreLink(QString::fromUtf8(c.text)), c.allowed) << c.text;
    }
}

TEST(ExternalLinksTest, RefusedLinksNeverReachTheLauncher)
{
    RecordingLauncher launcher;
    EXPECT_FALSE(runTask(openExternalUrl(QStringLiteral("http://tavelin.tv"), launcher)));
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(runTask(openExternalUrl(QStringLiteral(" https://tavelin.tv/terms "), launcher)));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened.first(), QUrl(QStringLiteral("https://tavelin.tv/terms")));
    launcher.answer = false;
    EXPECT_FALSE(runTask(openExternalUrl(QStringLiteral("https://tavelin.tv/terms"), launcher)));
}

} // namespace
} // namespace tavelin

#include "app/core/detached_task.h"
#include "app/core/errors.h"
#include "app/core/task_tracker.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::ManualScheduler;
using testing::runTask;

TEST(TaskTrackerTest, IdleOnlyOnceEveryTaskHasEndedIncludingOnesStartedMeanwhile)
{
    ManualScheduler scheduler;
    TaskTracker tracker;
    QStringList done;
    auto after = [&](Milliseconds wait, QString name) -> QCoro::Task<> {
        co_await scheduler.delay(wait);
        done.append(name);
    };
    tracker.start(after(10ms, QStringLiteral("first")));
    bool idle = false;
    auto waiting = [&]() -> QCoro::Task<> {
        co_await tracker.whenIdle();
        idle = true;
    };
    auto waiter = waiting();
    tracker.start(after(30ms, QStringLiteral("second")));
    EXPECT_EQ(tracker.running(), 2);

    scheduler.advance(10ms);
    EXPECT_FALSE(idle);
    // Work started by a task that is about to end is waited for too.
    tracker.start(after(50ms, QStringLiteral("third")));
    scheduler.advance(20ms);
    EXPECT_FALSE(idle);
    scheduler.advance(30ms);
    EXPECT_TRUE(idle);
    EXPECT_EQ(done, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_EQ(tracker.started(), 3);
    // Nothing running: at once.
    runTask(tracker.whenIdle(), 100ms);
}

TEST(TaskTrackerTest, AFailingTaskIsReportedAndStillCounted)
{
    QStringList reported;
    setUncaughtAsyncErrorHandler([&](std::exception_ptr error, const QString&) { reported.append(describeException(error)); });
    TaskTracker tracker;
    tracker.start([]() -> QCoro::Task<> {
        throw AppError(QStringLiteral("write failed"));
        co_return;
    }());
    EXPECT_EQ(tracker.running(), 0);
    EXPECT_EQ(reported, QStringList{QStringLiteral("write failed")});
    setUncaughtAsyncErrorHandler({});
}

} // namespace
} // namespace tavelin

/*
 * Drives the coroutine helpers on a scheduler whose clock moves when a test advances it, so no
 * test waits for real time. Delays and repeating timers come first, since the tests of whenAll and
 * SharedLoad are built on them. A QCoro task starts running when it is called and stops at its
 * first wait; the tests therefore start the tasks, advance the clock and then look at what has
 * finished.
 */
#include "app/core/errors.h"
#include "app/core/shared_load.h"
#include "app/core/when_all.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::ManualScheduler;
using testing::runTask;

// The scheduler and the order list are held by reference and pointer across the wait, so both must
// outlive the task.
QCoro::Task<int> valueAfter(Scheduler& scheduler, Milliseconds delay, int value, std::vector<int>* order = nullptr)
{
    co_await scheduler.delay(delay);
    if (order) order->push_back(value);
    co_return value;
}

QCoro::Task<int> failAfter(Scheduler& scheduler, Milliseconds delay)
{
    co_await scheduler.delay(delay);
    throw AppError(QStringLiteral("boom"));
}

TEST(SchedulerTest, DelaysResumeInDueOrderOnTheManualScheduler)
{
    ManualScheduler scheduler;
    std::vector<int> order;
    // Started in the order 300, 100, 200 ms, so the result cannot come from the starting order.
    // The second step ends exactly at 300 ms, which counts as due.
    auto a = valueAfter(scheduler, 300ms, 3, &order);
    auto b = valueAfter(scheduler, 100ms, 1, &order);
    auto c = valueAfter(scheduler, 200ms, 2, &order);
    scheduler.advance(150ms);
    EXPECT_EQ(order, std::vector<int>{1});
    scheduler.advance(150ms);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(SchedulerTest, RepeatingTimerFiresPerPeriodAndStopsWhenDropped)
{
    ManualScheduler scheduler;
    int fired = 0;
    auto timer = scheduler.repeating(1000ms, [&] { ++fired; });
    // Firings fall at 1000, 2000 and 3000 ms; the half period left over gives none.
    scheduler.advance(3500ms);
    EXPECT_EQ(fired, 3);
    timer.reset();
    scheduler.advance(5000ms);
    EXPECT_EQ(fired, 3);

    // A timer dropped from inside its own callback.
    std::unique_ptr<TimerHandle> self;
    // The callback destroys the handle that owns it, and the scheduler has to survive that. One
    // firing in 100 ms, not ten, shows that the timer has ended.
    self = scheduler.repeating(10ms, [&] { ++fired; self.reset(); });
    scheduler.advance(100ms);
    EXPECT_EQ(fired, 4);
}

TEST(WhenAllTest, RunsSideBySideAndKeepsOrder)
{
    ManualScheduler scheduler;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(valueAfter(scheduler, 300ms, 1));
    tasks.push_back(valueAfter(scheduler, 100ms, 2));
    bool done = false;
    std::vector<int> values;
    // The closure must outlive its coroutine: name it, then call it.
    auto collect = [&]() -> QCoro::Task<> {
        values = co_await whenAll(std::move(tasks));
        done = true;
    };
    auto all = collect();
    scheduler.advance(300ms);
    EXPECT_TRUE(done); // 300 ms in all, not 400
    EXPECT_EQ(values, (std::vector<int>{1, 2}));

    auto textAfter = [&]() -> QCoro::Task<QString> {
        co_await scheduler.delay(20ms);
        co_return QStringLiteral("x");
    };
    // This form takes tasks of different result types and gives their values in argument order,
    // whichever finishes first.
    auto mixed = whenAll(valueAfter(scheduler, 10ms, 7), textAfter());
    scheduler.advance(20ms);
    const auto [number, text] = runTask(std::move(mixed));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(text, QStringLiteral("x"));
}

TEST(WhenAllTest, AFailureWaitsForTheOthersThenRethrows)
{
    ManualScheduler scheduler;
    std::vector<int> finished;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(failAfter(scheduler, 10ms));
    tasks.push_back(valueAfter(scheduler, 50ms, 5, &finished));
    bool threw = false;
    bool done = false;
    auto collect = [&]() -> QCoro::Task<> {
        try {
            co_await whenAll(std::move(tasks));
        } catch (const AppError&) {
            threw = true;
        }
        done = true;
    };
    auto all = collect();
    // The failure is there at 10 ms, but the other task still runs until 50 ms. Rethrowing earlier
    // would leave that task running behind the caller's back.
    scheduler.advance(10ms);
    EXPECT_FALSE(done);
    scheduler.advance(40ms);
    EXPECT_TRUE(done);
    EXPECT_TRUE(threw);
    EXPECT_EQ(finished, std::vector<int>{5});
}

TEST(SharedLoadTest, CallersJoinTheLoadInFlightAndANewOneStartsAfter)
{
    ManualScheduler scheduler;
    SharedLoad<int> shared;
    int loads = 0;
    // Reads loads after the wait. Had the second caller started a load of its own, loads would be
    // 2 by then and both would see 20 instead of 10.
    auto load = [&]() -> QCoro::Task<int> {
        ++loads;
        co_await scheduler.delay(100ms);
        co_return loads * 10;
    };
    std::vector<int> seen;
    auto caller = [&]() -> QCoro::Task<> { seen.push_back(co_await shared.run(load)); };
    auto first = caller();
    auto second = caller();
    EXPECT_TRUE(shared.isRunning());
    scheduler.advance(100ms);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(seen, (std::vector<int>{10, 10}));
    EXPECT_FALSE(shared.isRunning());

    auto third = caller();
    scheduler.advance(100ms);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(seen.back(), 20);
}

TEST(SharedLoadTest, EveryCallerSeesTheSameFailure)
{
    ManualScheduler scheduler;
    SharedLoad<int> shared;
    int failures = 0;
    auto caller = [&]() -> QCoro::Task<> {
        try {
            // This closure is no coroutine itself; it just calls failAfter, whose frame keeps what
            // it needs, so it can be written in place.
            co_await shared.run([&] { return failAfter(scheduler, 5ms); });
        } catch (const AppError& e) {
            if (e.text() == QStringLiteral("boom")) ++failures;
        }
    };
    auto a = caller();
    auto b = caller();
    scheduler.advance(5ms);
    EXPECT_EQ(failures, 2);
}

} // namespace
} // namespace tavelin

/*
 * Exercises the continue watching controller through saves, reloads, removals and throttled
 * refreshes over a fake progress table and a manual clock. Saves go through a fixture helper that
 * moves the clock first, so every entry has its own time and the expected order is newest first.
 * The tests compare the displayed entries with the calls and rows of the table, which shows what
 * was applied locally and what was sent. A gate holds calls to expose overlapping saves, and a
 * predicate over the call text makes chosen ones fail.
 */
#include "app/catalog/lists/continue_watching_controller.h"

#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::runTask;

// Flattens the list into text such as "movie:m1@50", the entry's key followed by its saved
// duration. The order is kept, so one comparison checks content, position and order together.
QStringList entriesOf(const ContinueWatchingState& state)
{
    QStringList entries;
    for (const WatchProgress& entry : state.items()) entries.append(entry.key() + u'@' + QString::number(entry.duration));
    return entries;
}

class ContinueWatchingControllerTest : public ::testing::Test {
protected:
    // The clock moves one second before each save, because entries saved at the same instant would
    // have no defined newest one. This is a plain function returning the controller's task, so the
    // clock has moved by the time it returns, even if the save itself is still waiting.
    QCoro::Task<> save(std::int64_t position, const QString& streamId, StreamType type, std::optional<QString> seriesId = std::nullopt)
    {
        world.clock->advance(std::chrono::seconds(1));
        return controller.saveProgress(position, streamId, type, std::move(seriesId));
    }

    // The controller is built from the world's use cases and clock, so the world must be declared
    // first.
    testing::UserListWorld world;
    ContinueWatchingController controller{world.useCase<LoadContinueWatchingUseCase>(world.progress), world.useCase<SaveProgressUseCase>(world.progress),
        world.useCase<RemoveProgressUseCase>(world.progress), world.getSelectedAccount, world.logger, world.clock};
    LogCapture log;
};

TEST_F(ContinueWatchingControllerTest, ASavedEntryReplacesItsOlderEntryAndMovesToTheFront)
{
    runTask(save(100, QStringLiteral("e1"), StreamType::series, QStringLiteral("s1")));
    runTask(save(50, QStringLiteral("m1"), StreamType::movie));
    // Loads the two stored entries once. The movie was saved a second later than the episode and
    // therefore comes first.
    runTask(controller.reload());
    EXPECT_EQ(entriesOf(controller.state()), (QStringList{QStringLiteral("movie:m1@50"), QStringLiteral("series:e1@100")}));

    // The episode goes from 100 to 400 and takes the front place from m1, with its old entry gone
    // instead of listed twice.
    runTask(save(400, QStringLiteral("e1"), StreamType::series, QStringLiteral("s1")));
    EXPECT_EQ(entriesOf(controller.state()), (QStringList{QStringLiteral("series:e1@400"), QStringLiteral("movie:m1@50")}));
    EXPECT_EQ(world.progressTable->calls.filter(QStringLiteral("load")).size(), 1) << "applied without reloading";
}

// Saves of one stream reach the service one at a time, in the order they were
// made; an older position can never land after a newer one.
TEST_F(ContinueWatchingControllerTest, OverlappingSavesOfOneStreamAreSentInOrder)
{
    runTask(controller.reload());
    world.progressTable->gate.closed = true;
    auto tick = save(120, QStringLiteral("m1"), StreamType::movie);
    auto pause = save(135, QStringLiteral("m1"), StreamType::movie);
    auto other = save(7, QStringLiteral("m2"), StreamType::movie);
    // The two waiting calls are m1 at 120 and m2 at 7. The save of m1 at 135 is held back by the
    // controller and has not reached the table.
    EXPECT_EQ(world.progressTable->gate.waitingCount(), 2) << "the second save of m1 waits; m2 goes its own way";

    // Releasing the first save of m1 lets its follow-up be sent, so both calls are now recorded in
    // the order they were made.
    world.progressTable->gate.releaseOne();
    EXPECT_EQ(world.progressTable->calls.filter(QStringLiteral("m1")),
        (QStringList{QStringLiteral("save movie:m1@120"), QStringLiteral("save movie:m1@135")}));
    world.progressTable->gate.open();
    runTask(std::move(tick));
    runTask(std::move(pause));
    runTask(std::move(other));
    // Three saves leave two rows, since the later position of m1 overwrote the earlier one.
    ASSERT_EQ(world.progressTable->rows.size(), 2U);
    EXPECT_TRUE(entriesOf(controller.state()).contains(QStringLiteral("movie:m1@135")));
    EXPECT_FALSE(entriesOf(controller.state()).contains(QStringLiteral("movie:m1@120")));
    for (const WatchProgress& row : world.progressTable->rows) {
        if (row.streamId == QStringLiteral("m1")) EXPECT_EQ(row.duration, 135);
    }
}

TEST_F(ContinueWatchingControllerTest, RemovingASeriesRemovesEveryEpisodeInOneRequest)
{
    runTask(save(10, QStringLiteral("e1"), StreamType::series, QStringLiteral("s1")));
    runTask(save(20, QStringLiteral("e2"), StreamType::series, QStringLiteral("s1")));
    runTask(save(30, QStringLiteral("e9"), StreamType::series, QStringLiteral("s2")));
    // This movie has the same id as the series removed below. It must survive, which shows that
    // removal matches the type as well as the id.
    runTask(save(40, QStringLiteral("s1"), StreamType::movie));
    runTask(controller.reload());
    world.progressTable->calls.clear();

    runTask(controller.remove(QStringLiteral("s1"), StreamType::series));
    // The series id is resolved to its episodes from the loaded list, newest first, and both go
    // out in a single call. Episode e9 belongs to s2 and stays.
    EXPECT_EQ(world.progressTable->calls, QStringList{QStringLiteral("remove series:e2,e1")});
    EXPECT_EQ(entriesOf(controller.state()), (QStringList{QStringLiteral("movie:s1@40"), QStringLiteral("series:e9@30")}));

    world.progressTable->calls.clear();
    runTask(controller.remove(QStringLiteral("not-there"), StreamType::movie));
    EXPECT_TRUE(world.progressTable->calls.isEmpty()) << "nothing matching, nothing sent";

    // From here removals fail at the table, so the movie that does match is sent but must remain
    // in the list.
    world.progressTable->fails = [](const QString& call) { return call.startsWith(u"remove"); };
    runTask(controller.remove(QStringLiteral("s1"), StreamType::movie));
    EXPECT_EQ(entriesOf(controller.state()), (QStringList{QStringLiteral("movie:s1@40"), QStringLiteral("series:e9@30")})) << "a failed removal changes nothing";
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to remove progress: Failed to delete continue watching")).isEmpty());
}

TEST_F(ContinueWatchingControllerTest, FailedSavesOnlyLogAndASaveAfterAnErrorShowsTheOneEntry)
{
    // A negative position is rejected before any call is made, so the table stays untouched and
    // the state remains initial.
    runTask(save(-1, QStringLiteral("m1"), StreamType::movie));
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to save progress for m1: Duration cannot be negative")).isEmpty());
    EXPECT_TRUE(controller.state().is<ContinueWatchingInitial>());
    EXPECT_TRUE(world.progressTable->calls.isEmpty());

    world.progressTable->fails = [](const QString& call) { return call.startsWith(u"load"); };
    runTask(controller.reload());
    EXPECT_EQ(controller.state(), ContinueWatchingState(ContinueWatchingError{QStringLiteral("Failed to load continue watching")}));
    world.progressTable->fails = [](const QString&) { return false; };
    // Zero is the lowest accepted position. The successful save replaces the error state with a
    // list holding just this entry, without another load.
    runTask(save(0, QStringLiteral("ch1"), StreamType::live));
    EXPECT_EQ(entriesOf(controller.state()), QStringList{QStringLiteral("live:ch1@0")});

    world.accounts->selectNone();
    // Clears the list so that the reload without an account has nothing to keep and must show its
    // error.
    controller.reset();
    runTask(save(5, QStringLiteral("m1"), StreamType::movie));
    runTask(controller.reload());
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Cannot save progress without a selected account")).isEmpty());
    EXPECT_EQ(controller.state(), ContinueWatchingState(ContinueWatchingError{QStringLiteral("No source selected")}));
}

TEST_F(ContinueWatchingControllerTest, RefreshWithinFiveMinutesDoesNothingAndAFailedReloadKeepsTheList)
{
    runTask(save(10, QStringLiteral("m1"), StreamType::movie));
    runTask(controller.refreshIfStale());
    // The refresh above made the first load. At 299 seconds after it the five minutes (300
    // seconds) are not over, so the next refresh sends nothing.
    world.clock->advance(std::chrono::seconds(299));
    runTask(controller.refreshIfStale());
    EXPECT_EQ(world.progressTable->calls.filter(QStringLiteral("load")).size(), 1);

    world.progressTable->fails = [](const QString& call) { return call.startsWith(u"load"); };
    // One more second reaches exactly 300, which already counts as stale. The second load is
    // attempted and fails, yet the entry stays on screen.
    world.clock->advance(std::chrono::seconds(1));
    runTask(controller.refreshIfStale());
    EXPECT_EQ(entriesOf(controller.state()), QStringList{QStringLiteral("movie:m1@10")});
    // No time has passed since the failed attempt. A third load is sent anyway, because only a
    // successful load starts the waiting period.
    runTask(controller.refreshIfStale());
    EXPECT_EQ(world.progressTable->calls.filter(QStringLiteral("load")).size(), 3) << "the throttle is reset by the failure";
}

} // namespace
} // namespace tavelin

/*
 * Checks when playback positions are written as watch progress and which one ends up stored. The
 * fixture emits engine signals by hand, moves a manual clock with advance() and lets queued work
 * finish with settle(). A reported position travels through the player and the
 * ContinueWatchingController to an in-memory table, whose call log and rows are then examined.
 * Order matters: a position has to be reported before the tick, pause, open or close that is meant
 * to save it. The last two tests drive ProgressSaver alone, with write functions of their own.
 */
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/player/session/progress_saver.h"
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

constexpr Micros seconds(double value) { return Micros(static_cast<std::int64_t>(value * 1'000'000)); }

PlayerOpenRequest movie(const QString& id = u"7"_qs, Micros resume = Micros(0))
{
    PlayerOpenRequest open;
    open.primaryUrl = u"http://panel.example/movie/user/secret/"_qs + id + u".mp4"_qs;
    open.preferredLanguage = u"en"_qs;
    open.streamId = id;
    open.streamType = StreamType::movie;
    open.resumePosition = resume;
    return open;
}

WatchProgress stored(const char* streamId, std::int64_t position, std::int64_t total)
{
    WatchProgress entry;
    entry.id = u"row-stored"_qs;
    entry.userId = u"user-1"_qs;
    entry.accountId = u"acc-1"_qs;
    entry.streamId = QString::fromLatin1(streamId);
    entry.streamType = StreamType::movie;
    // duration holds the position reached and totalDuration the full length, both in whole
    // seconds.
    entry.duration = position;
    entry.totalDuration = total;
    return entry;
}

// The player over the fake engine, saving into a real continue-watching
// list over a table in memory.
class ProgressSavingTest : public ::testing::Test, protected testing::FakeEngineSession {
protected:
    testing::UserListWorld world;
    std::shared_ptr<ContinueWatchingController> continueWatching = std::make_shared<ContinueWatchingController>(
        world.useCase<LoadContinueWatchingUseCase>(world.progress), world.useCase<SaveProgressUseCase>(world.progress),
        world.useCase<RemoveProgressUseCase>(world.progress), world.getSelectedAccount, world.logger, world.clock);

    void SetUp() override { parts.continueWatching = continueWatching; }

    // Brings the player to steady playback. The length of 3600 s becomes the total of the saved
    // rows, and for a resumed item its arrival triggers the second seek.
    void openAndPlay(PlayerOpenRequest request = movie())
    {
        runTask(player().open(std::move(request)));
        Q_EMIT engine->videoWidthChanged(320);
        Q_EMIT engine->durationChanged(seconds(3600));
        Q_EMIT engine->playingChanged(true);
        Q_EMIT engine->bufferingChanged(false);
    }
    void at(double position) { Q_EMIT engine->positionChanged(seconds(position)); }
    // Settles between the two signals so that the save caused by the pause has run before playback
    // goes on.
    void pause()
    {
        Q_EMIT engine->playingChanged(false);
        settle();
        Q_EMIT engine->playingChanged(true);
    }
    // Leaves the load calls out. An entry reads kind:id@position, with the position cut to whole
    // seconds: 5.2 s is logged as 5.
    QStringList saves() const { return world.progressTable->calls.filter(u"save"_qs); }
    std::int64_t storedPosition(const char* streamId) const
    {
        for (const WatchProgress& row : world.progressTable->rows) {
            if (row.streamId == QLatin1String(streamId)) return row.duration;
        }
        return -1;
    }
};

TEST_F(ProgressSavingTest, SavesEveryTwentySecondsOnPauseAndOnTheNextOpenWhenMoved)
{
    openAndPlay();
    at(5.2);
    advance(20s);
    EXPECT_EQ(saves(), QStringList{u"save movie:7@5"_qs});
    advance(20s);
    EXPECT_EQ(saves().size(), 1) << "not moved";
    // Back and forth within the same second saves nothing.
    at(5.9);
    // 4.7 falls in another whole second than 5.2, yet what counts is the distance from the last
    // save: 0.7 s at 5.9 and 0.5 s here, both under one second. At 6.3 it is 1.1 s, so the next
    // pause saves.
    at(4.7);
    pause();
    EXPECT_EQ(saves().size(), 1);
    at(6.3);
    pause();
    EXPECT_EQ(saves(), (QStringList{u"save movie:7@5"_qs, u"save movie:7@6"_qs}));
    at(40.0);
    runTask(player().open(movie(u"8"_qs)));
    EXPECT_EQ(saves().last(), u"save movie:7@40"_qs) << "the item before the next open";
    ASSERT_EQ(world.progressTable->rows.size(), 1U);
    EXPECT_EQ(world.progressTable->rows.front().totalDuration, std::optional<std::int64_t>(3600));

    // The next item starts at 0, not where the last one stopped: nothing of
    // the first item is saved under the second.
    EXPECT_EQ(state().position, Micros(0));
    advance(20s);
    player().close();
    settle();
    EXPECT_EQ(saves().size(), 3);
    EXPECT_TRUE(saves().filter(u"movie:8"_qs).isEmpty());
}

TEST_F(ProgressSavingTest, CloseSavesTheLastPositionEvenWhenThePlayerGoesAtOnce)
{
    PlayerOpenRequest episode = movie(u"e1"_qs);
    episode.streamType = StreamType::series;
    episode.seriesId = u"s9"_qs;
    openAndPlay(episode);
    at(90.5);
    advance(20s);
    // Closed after the tick has saved 90, so the gate holds back just the save made by close().
    world.progressTable->gate.closed = true;
    at(95.0);
    player().close();
    // The player is destroyed while its last save is still held, so that save must not depend on
    // the player being alive.
    controller.reset();
    world.progressTable->gate.open();
    settle();
    EXPECT_EQ(saves(), (QStringList{u"save series:e1@90"_qs, u"save series:e1@95"_qs}));
    ASSERT_EQ(world.progressTable->rows.size(), 1U);
    EXPECT_EQ(world.progressTable->rows.front().seriesId, std::optional<QString>(u"s9"_qs));
}

// The gate stays closed past the limit, so the wait ends by timeout. Giving up the wait does not
// cancel the save, which completes once the gate opens.
TEST_F(ProgressSavingTest, CloseWaitsForItsSaveFiveSecondsAtMostAndTheSaveStillLands)
{
    openAndPlay();
    at(30.0);
    world.progressTable->gate.closed = true;
    player().close();
    settle();
    // Closed, the player keeps no timer but the wait for its last save.
    EXPECT_EQ(scheduler->pendingCount(), 1);
    advance(4999ms);
    EXPECT_EQ(scheduler->pendingCount(), 1) << "gave up before five seconds";
    advance(1ms);
    EXPECT_EQ(scheduler->pendingCount(), 0) << "still waits after five seconds";
    world.progressTable->gate.open();
    settle();
    EXPECT_EQ(saves(), QStringList{u"save movie:7@30"_qs});
}

TEST_F(ProgressSavingTest, CloseUnderOneSecondSavesNothing)
{
    openAndPlay();
    at(0.6);
    player().close();
    settle();
    EXPECT_TRUE(saves().isEmpty());
}

TEST_F(ProgressSavingTest, AResumedFilmKeepsItsStoredPositionUntilItIsBackThere)
{
    // If saving were on from the start, the early reports at 0 and 1 could overwrite the 1200 s
    // already in the table.
    world.progressTable->rows = {stored("7", 1200, 3600)};
    openAndPlay(movie(u"7"_qs, seconds(1200)));
    // Sought at the open and again once the length is known.
    EXPECT_EQ(engine->seeks, (QList<Micros>{seconds(1200), seconds(1200)}));
    EXPECT_FALSE(player().isProgressSavingEnabled());
    // The stream starts from the beginning anyway.
    at(0.0);
    at(1.0);
    pause();
    advance(20s);
    EXPECT_TRUE(saves().isEmpty());
    EXPECT_EQ(storedPosition("7"), 1200);

    // Back at the point and held there for 8 s: saving starts from here.
    at(1196.0);
    // The hold is counted from the report at 1196, which is 4 s short of the target and already
    // counts as being back. 4 s plus 3999 ms makes 7999 ms, so the report at 1204 comes too early;
    // the one after the next millisecond completes the 8 s.
    advance(4s);
    at(1200.0);
    advance(3999ms);
    at(1204.0);
    EXPECT_FALSE(player().isProgressSavingEnabled());
    advance(1ms);
    at(1204.5);
    EXPECT_TRUE(player().isProgressSavingEnabled());
    EXPECT_EQ(player().resumeTarget(), Micros(0));
    EXPECT_TRUE(saves().isEmpty());
    at(1210.0);
    pause();
    EXPECT_EQ(saves(), QStringList{u"save movie:7@1210"_qs});
    player().close();
}

TEST_F(ProgressSavingTest, AResumeTheStreamRefusesIsRetriedForThirtySecondsThenGivenUp)
{
    openAndPlay(movie(u"7"_qs, seconds(1200)));
    ASSERT_EQ(engine->seeks.size(), 2);
    // The stream keeps reporting the beginning every 300 ms.
    QList<int> seeksPerSecond;
    for (int step = 1; step <= 100; ++step) {
        advance(300ms);
        const qsizetype before = engine->seeks.size();
        at(0.0);
        // Samples the running total at every tenth report, which is once per 3 s. Retries fall on
        // reports 3, 6, 9 and so on, so the first ten add three to the two opening seeks (5), the
        // next ten three (8) and the third ten four, as report 30 is itself a retry (12). By
        // report 99 there are 33 retries, 35 seeks in all.
        if (step % 10 == 0) seeksPerSecond.append(static_cast<int>(engine->seeks.size()));
        (void)before;
    }
    // At most one seek per 900 ms: every third report, until the 30 s are over.
    EXPECT_EQ(seeksPerSecond, (QList<int>{5, 8, 12, 15, 18, 22, 25, 28, 32, 35}));
    // Report 100 comes at 30 s and ends the attempt: the target is cleared and saving is turned on
    // from wherever the stream is.
    EXPECT_EQ(player().resumeTarget(), Micros(0));
    EXPECT_TRUE(player().isProgressSavingEnabled());
    const qsizetype seeks = engine->seeks.size();
    at(0.0);
    at(12.0);
    pause();
    EXPECT_EQ(engine->seeks.size(), seeks);
    EXPECT_EQ(saves(), QStringList{u"save movie:7@12"_qs});
    player().close();
}

// Account lookups that finish in the order the test chooses.
class HeldAccounts final : public AccountRepository {
public:
    std::deque<std::shared_ptr<Completion>> held;

    // Each call suspends on a gate of its own and builds the account list after that gate
    // completes, so calls can finish in any order.
    QCoro::Task<Result<std::vector<ProviderAccount>>> getAllAccounts() override
    {
        auto gate = std::make_shared<Completion>();
        held.push_back(gate);
        auto waiter = Completion::waitFor(gate);
        co_await waiter;
        std::vector<ProviderAccount> accounts{ProviderAccount(u"acc-1"_qs, u"Panel"_qs,
            ProviderEndpoint(u"user"_qs, u"pass"_qs, u"http://panel.example"_qs, AccountSourceType::xtream), Instant::fromUtcFields(2026, 1, 1).value(),
            Instant::fromUtcFields(2026, 1, 2).value())};
        co_return Result<std::vector<ProviderAccount>>::success(std::move(accounts));
    }
    QCoro::Task<Result<ProviderAccount>> addAccount(ProviderAccount account) override { co_return Result<ProviderAccount>::success(std::move(account)); }
    QCoro::Task<Result<ProviderAccount>> updateAccount(ProviderAccount account) override { co_return Result<ProviderAccount>::success(std::move(account)); }
    QCoro::Task<Result<ProviderAccount>> markLastUsed(QString) override { co_return Result<ProviderAccount>::failure(u"unused"_qs); }
    QCoro::Task<VoidResult> deleteAccount(QString) override { co_return VoidResult::success(); }
    QCoro::Task<VoidResult> resetLocalStore() override { co_return VoidResult::success(); }

    // Lets the newest waiting lookup finish first.
    void releaseNewest()
    {
        // held must not be empty. The gate is taken out before it completes, so a lookup that
        // starts as a result cannot be the one removed.
        auto gate = held.back();
        held.pop_back();
        gate->complete();
    }
};

TEST_F(ProgressSavingTest, ATickSaveAndAPauseSaveThatOverlapNeverMoveThePositionBack)
{
    // The list resolves the selected account on its first save; a lookup
    // that answers late lets a later save overtake an earlier one there.
    auto accounts = std::make_shared<HeldAccounts>();
    // Replaces the controller set in SetUp(), and has to do so before openAndPlay() first uses the
    // player.
    parts.continueWatching = std::make_shared<ContinueWatchingController>(world.useCase<LoadContinueWatchingUseCase>(world.progress),
        world.useCase<SaveProgressUseCase>(world.progress), world.useCase<RemoveProgressUseCase>(world.progress),
        std::make_shared<GetSelectedAccount>(accounts, world.logger), world.logger, world.clock);
    openAndPlay();
    at(30.0);
    advance(20s);
    at(45.0);
    pause();
    // Whatever waits, the newest first.
    while (!accounts->held.empty()) {
        accounts->releaseNewest();
        // Settling inside the loop lets a save queued behind the released one start its own lookup
        // before held is tested again.
        settle();
    }
    EXPECT_EQ(saves(), (QStringList{u"save movie:7@30"_qs, u"save movie:7@45"_qs}));
    // If the newer save had overtaken the older, 30 would have been written last and the row would
    // have gone back 15 s.
    EXPECT_EQ(storedPosition("7"), 45);
    player().close();
}

TEST(ProgressSaverTest, SavesGoOutOneAfterAnotherAndTheCloseSaveIsBounded)
{
    auto scheduler = std::make_shared<testing::ManualScheduler>();
    QStringList started;
    std::deque<std::shared_ptr<Completion>> running;
    ProgressSaver saver(
        [&](ProgressSave save) -> QCoro::Task<> {
            started.append(QString::number(save.positionSeconds));
            auto done = std::make_shared<Completion>();
            running.push_back(done);
            auto waiter = Completion::waitFor(done);
            co_await waiter;
        },
        scheduler);
    auto first = saver.write(ProgressSave{10, u"7"_qs});
    bool inTime = true;
    bool closed = false;
    // Named: the frame of a coroutine lambda refers to the lambda's captures.
    auto closing = [&]() -> QCoro::Task<> {
        inTime = co_await saver.writeWithin(ProgressSave{20, u"7"_qs}, 5000ms);
        closed = true;
    };
    auto close = closing();
    EXPECT_EQ(started, QStringList{u"10"_qs}) << "the second waits for the first";
    // The 5000 ms include the time spent queued behind the first save: the save of 20 has not even
    // started when the limit passes.
    scheduler->advance(4999ms);
    EXPECT_FALSE(closed);
    scheduler->advance(1ms);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(inTime);
    // The save that was given up still goes out in its turn.
    running.front()->complete();
    QCoreApplication::processEvents();
    EXPECT_EQ(started, (QStringList{u"10"_qs, u"20"_qs}));
    running.back()->complete();
    QCoreApplication::processEvents();
}

TEST(ProgressSaverTest, OnlyAMoveOfAWholeSecondCounts)
{
    ProgressSaver saver([](ProgressSave) -> QCoro::Task<> { co_return; }, std::make_shared<testing::ManualScheduler>());
    saver.reset(seconds(100));
    // Refused without becoming the new reference: the checks below still measure from 100.
    EXPECT_FALSE(saver.takeIfMoved(seconds(150))) << "off after a reset";
    saver.setEnabled(true);
    EXPECT_FALSE(saver.takeIfMoved(seconds(100.9)));
    EXPECT_FALSE(saver.takeIfMoved(seconds(99.1)));
    // Zero is refused although it is far more than a second from the last save.
    EXPECT_FALSE(saver.takeIfMoved(Micros(0)));
    EXPECT_TRUE(saver.takeIfMoved(seconds(98.9)));
    EXPECT_EQ(saver.lastSaved(), seconds(98.9));
    // 98.9 is the reference now, so 100 is 1.1 s ahead. Measured from the old 100 it would be no
    // move at all.
    EXPECT_TRUE(saver.takeIfMoved(seconds(100)));
}

} // namespace
} // namespace tavelin

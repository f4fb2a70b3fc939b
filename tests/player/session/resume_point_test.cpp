/*
 * Checks where playback starts when an item was watched before. The tests go from the inside out:
 * the bare rule for one position and length, then the choice of an entry from a list, then the
 * lookup that takes its entries from the ContinueWatchingController or from the load use case. A
 * result of zero stands for a start from the beginning, and is also the answer when no entry
 * matches or loading fails.
 */
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/player/session/resume_point.h"
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

TEST(ResumePointTest, TheRuleStartsFromTheBeginningWhenTooEarlyOrTooLate)
{
    struct Case {
        std::int64_t position;
        std::optional<std::int64_t> total;
        std::int64_t expected;
    };
    // The pairs sit on either side of a limit: 9 and 10 s at the start, 3419 and 3420 at 95 % of
    // 3600, 370 and 371 at 30 s before the end of 400. For totals above 600 s the 95 % limit is
    // reached first, below that the 30 s one. A missing, zero or negative total leaves just the
    // lower limit in force.
    const std::vector<Case> cases = {
        {9, 3600, 0},
        {10, 3600, 10},
        {600, 3600, 600},
        {3420, 3600, 0},   // 95 %
        {3419, 3600, 3419},
        {3580, 4000, 3580},
        {3590, 3600, 0},
        {371, 400, 0},     // under 30 s left
        {370, 400, 370},
        {3600, 3600, 0},
        {4000, 3600, 0},
        {600, std::nullopt, 600},
        {600, 0, 600},
        {600, -5, 600},
        {9, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applyResumeRule(c.position, c.total), c.expected) << c.position << " of " << c.total.value_or(-1);
    }
}

WatchProgress entry(const char* streamId, StreamType type, std::int64_t position, std::optional<std::int64_t> total = std::nullopt)
{
    WatchProgress progress;
    progress.accountId = u"acc-1"_qs;
    progress.streamId = QString::fromLatin1(streamId);
    progress.streamType = type;
    progress.duration = position;
    progress.totalDuration = total;
    return progress;
}

TEST(ResumePointTest, TheFirstEntryOfTheItemAndItsKindDecides)
{
    const std::vector<WatchProgress> entries = {entry("7", StreamType::series, 1200), entry("7", StreamType::movie, 600, 3600),
        entry("7", StreamType::movie, 1800, 3600), entry("8", StreamType::series, 3590)};
    // The series entry of 7 is passed over for the film, and of the two film entries the first
    // wins: 600, not 1800.
    EXPECT_EQ(resumePosition(entries, std::nullopt, u"7"_qs, StreamType::movie), Micros(600'000'000));
    // An episode's entry without a total takes the episode's own duration.
    EXPECT_EQ(resumePosition(entries, 3600, u"7"_qs, StreamType::series), Micros(1'200'000'000));
    // 3590 of 3600 is past 95 %, so the episode starts over; with no length known, the same entry
    // resumes at 3590 below.
    EXPECT_EQ(resumePosition(entries, 3600, u"8"_qs, StreamType::series), Micros(0));
    EXPECT_EQ(resumePosition(entries, std::nullopt, u"8"_qs, StreamType::series), Micros(3'590'000'000));
    EXPECT_EQ(resumePosition(entries, std::nullopt, u"9"_qs, StreamType::movie), Micros(0));
}

class ResumeLookupTest : public ::testing::Test {
protected:
    testing::UserListWorld world;
    std::shared_ptr<LoadContinueWatchingUseCase> load = world.useCase<LoadContinueWatchingUseCase>(world.progress);
    std::shared_ptr<ContinueWatchingController> controller = std::make_shared<ContinueWatchingController>(load,
        world.useCase<SaveProgressUseCase>(world.progress), world.useCase<RemoveProgressUseCase>(world.progress), world.getSelectedAccount,
        world.logger, world.clock);
    std::optional<ProviderAccount> account = world.accounts->accounts.front();

    // When selected is left out, the fixture's own account is used.
    Micros lookup(const QString& id, StreamType type, std::optional<std::int64_t> duration = std::nullopt,
        std::optional<ProviderAccount> selected = std::nullopt)
    {
        PlayerQueueItem item;
        item.id = id;
        item.durationSecs = duration;
        return runTask(lookupResumePosition(controller, load, selected ? selected : account, item, type));
    }
};

TEST_F(ResumeLookupTest, ReadsTheLoadedListOrLoadsTheAccountsEntries)
{
    world.progressTable->rows = {entry("7", StreamType::movie, 600, 3600), entry("e1", StreamType::series, 900)};
    // Not loaded yet: the entries come from the service.
    EXPECT_EQ(lookup(u"7"_qs, StreamType::movie), Micros(600'000'000));
    EXPECT_EQ(world.progressTable->calls, QStringList{u"load acc-1"_qs});
    EXPECT_EQ(lookup(u"e1"_qs, StreamType::series, 920), Micros(0)) << "20 s before the end of the episode";

    runTask(controller->reload());
    world.progressTable->calls.clear();
    // With the table emptied after the reload, the 600 s below must come from the list the
    // controller holds.
    world.progressTable->rows.clear();
    EXPECT_EQ(lookup(u"7"_qs, StreamType::movie), Micros(600'000'000));
    EXPECT_TRUE(world.progressTable->calls.isEmpty()) << "the loaded list is read";

    EXPECT_EQ(lookup(u"7"_qs, StreamType::live), Micros(0));
    account.reset();
    // The controller still holds film 7 at 600, so the zero here is due to the missing account.
    EXPECT_EQ(runTask(lookupResumePosition(controller, load, std::nullopt, PlayerQueueItem{u"7"_qs}, StreamType::movie)), Micros(0));
}

TEST_F(ResumeLookupTest, AFailedLoadStartsFromTheBeginning)
{
    testing::LogCapture log;
    world.progressTable->rows = {entry("7", StreamType::movie, 600, 3600)};
    // The row for 7 is in the table, so a zero shows that the failed load is turned into a plain
    // start instead of reaching the caller.
    world.progressTable->fails = [](const QString& call) { return call.startsWith(u"load"_qs); };
    EXPECT_EQ(lookup(u"7"_qs, StreamType::movie), Micros(0));
}

} // namespace
} // namespace tavelin

/*
 * Runs the list use cases through real repositories down to the fake tables and checks both the
 * answer and the exact requests made. Bad parameters have to be refused before a table is asked,
 * and accepted ones have to lead to the expected calls and no more. As the tables record calls on
 * arrival, their call lists serve as proof in either case. The gates stay open throughout, so no
 * call here is held back.
 */
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

// The same id that UserListWorld selects at its start.
const QString kAccount = QStringLiteral("acc-1");

// GoogleTest builds a new fixture for each test, so every test starts with empty tables. `world`
// has to stay the first member, because the use cases below are created from its repositories.
class UserListUseCasesTest : public ::testing::Test {
protected:
    testing::UserListWorld world;
    std::shared_ptr<LoadFavoritesUseCase> loadFavorites = world.useCase<LoadFavoritesUseCase>(world.favorites);
    std::shared_ptr<ToggleFavoriteUseCase> toggleFavorite = world.useCase<ToggleFavoriteUseCase>(world.favorites);
    std::shared_ptr<ToggleWatchLaterUseCase> toggleWatchLater = world.useCase<ToggleWatchLaterUseCase>(world.watchLater);
    std::shared_ptr<SaveProgressUseCase> saveProgress = world.useCase<SaveProgressUseCase>(world.progress);
    std::shared_ptr<RemoveProgressUseCase> removeProgress = world.useCase<RemoveProgressUseCase>(world.progress);
    std::shared_ptr<LoadContinueWatchingUseCase> loadProgress = world.useCase<LoadContinueWatchingUseCase>(world.progress);
    std::shared_ptr<SaveCategoryVisibilityUseCase> saveVisibility = world.useCase<SaveCategoryVisibilityUseCase>(world.visibility);
    std::shared_ptr<LoadCategoryVisibilityUseCase> loadVisibility = world.useCase<LoadCategoryVisibilityUseCase>(world.visibility);
};

// A failed check answers its text and leaves every table untouched.
TEST_F(UserListUseCasesTest, ParameterChecksFailBeforeAnyTableIsAsked)
{
    struct Case {
        const char* name;
        std::function<QString()> run;
        QString expected;
    };
    // Each case wraps its call in a function so that all parameter types fit one table and nothing
    // runs before the loop. The expected texts also show which check answers: a missing account or
    // stream gives one shared message for saving and toggling, while a removal has a separate
    // message for each.
    const QList<Case> cases{
        {"load without account", [&] { return runTask(loadFavorites->call(LoadFavoritesParams{})).errorMessage(); },
            QStringLiteral("An account id is required")},
        {"no parameter at all", [&] { return runTask(loadProgress->call()).errorMessage(); }, QStringLiteral("An account id is required")},
        {"category without id", [&] { return runTask(saveVisibility->call(SaveCategoryVisibilityParams{kAccount, StreamType::live, QString(), false})).errorMessage(); },
            QStringLiteral("An account id and category id are required")},
        {"categories without account", [&] { return runTask(loadVisibility->call(LoadCategoryVisibilityParams{})).errorMessage(); },
            QStringLiteral("An account id is required")},
        {"progress without stream", [&] { return runTask(saveProgress->call(SaveProgressParams{kAccount, QString(), StreamType::movie, {}, 5, {}})).errorMessage(); },
            QStringLiteral("An account id and stream id are required")},
        {"negative position", [&] { return runTask(saveProgress->call(SaveProgressParams{kAccount, QStringLiteral("1"), StreamType::movie, {}, -1, {}})).errorMessage(); },
            QStringLiteral("Duration cannot be negative")},
        {"removal of empty ids only",
            [&] { return runTask(removeProgress->call(RemoveProgressParams{kAccount, {QString(), QString()}, StreamType::movie})).errorMessage(); },
            QStringLiteral("At least one stream id is required")},
        {"removal without account", [&] { return runTask(removeProgress->call(RemoveProgressParams{QString(), {QStringLiteral("1")}, StreamType::movie})).errorMessage(); },
            QStringLiteral("An account id is required")},
        {"toggle without stream", [&] { return runTask(toggleFavorite->call(ToggleFavoriteParams{kAccount, QString(), StreamType::movie, {}})).errorMessage(); },
            QStringLiteral("An account id and stream id are required")},
        {"toggle without account", [&] { return runTask(toggleWatchLater->call(ToggleWatchLaterParams{QString(), QStringLiteral("1"), StreamType::movie, true})).errorMessage(); },
            QStringLiteral("An account id and stream id are required")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
    // Even a request that failed would be listed, so empty lists show that none was sent.
    EXPECT_TRUE(world.favoritesTable->calls.isEmpty());
    EXPECT_TRUE(world.watchLaterTable->calls.isEmpty());
    EXPECT_TRUE(world.progressTable->calls.isEmpty());
    EXPECT_TRUE(world.visibilityTable->calls.isEmpty());
}

// Zero is the lowest position allowed, next to the refused -1 above. For the removal, the ids "",
// "1" and "" shrink to "1"; passed on unfiltered they would be recorded as "remove live:,1,".
TEST_F(UserListUseCasesTest, AZeroPositionIsSavedAndEmptyIdsAreDroppedFromARemoval)
{
    EXPECT_TRUE(runTask(saveProgress->call(SaveProgressParams{kAccount, QStringLiteral("1"), StreamType::live, {}, 0, {}})).isSuccess());
    EXPECT_TRUE(runTask(removeProgress->call(RemoveProgressParams{kAccount, {QString(), QStringLiteral("1"), QString()}, StreamType::live})).isSuccess());
    EXPECT_EQ(world.progressTable->calls, (QStringList{QStringLiteral("save live:1@0"), QStringLiteral("remove live:1")}));
}

// With a wanted state the use case goes straight to add or remove; without one it first has to ask
// whether the stream is listed and then does the opposite. The answer is the membership after the
// change, not before it.
TEST_F(UserListUseCasesTest, ToggleAsksTheListOnlyWithoutAWantedStateAndReportsTheNewMembership)
{
    struct Case {
        const char* name;
        bool present;
        std::optional<bool> wanted;
        bool after;
        QStringList calls;
    };
    // The wanted states match what is already stored, so these two cases also show that a change
    // that alters nothing is still sent and reported as a success.
    const QList<Case> cases{
        {"flip of a present stream removes it", true, std::nullopt, false, {QStringLiteral("contains 7"), QStringLiteral("remove series:7")}},
        {"flip of an absent stream adds it", false, std::nullopt, true, {QStringLiteral("contains 7"), QStringLiteral("add series:7")}},
        {"wanted true adds without asking", true, true, true, {QStringLiteral("add series:7")}},
        {"wanted false removes without asking", false, false, false, {QStringLiteral("remove series:7")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one table, so what the previous one left behind has to go first.
        world.favoritesTable->rows.clear();
        // Added through the table itself, so the use case under test plays no part in the setup.
        if (c.present) runTask(world.favoritesTable->add(kAccount, QStringLiteral("7"), StreamType::series));
        // Drops the "add series:7" of the setup, which would otherwise be counted as a call of the
        // toggle.
        world.favoritesTable->calls.clear();
        EXPECT_EQ(runTask(toggleFavorite->call(ToggleFavoriteParams{kAccount, QStringLiteral("7"), StreamType::series, c.wanted})), Result<bool>::success(c.after));
        EXPECT_EQ(world.favoritesTable->calls, c.calls);
    }

    // Only the membership check fails; add and remove would still succeed, so stopping has to be
    // the toggle's own decision.
    world.favoritesTable->fails = [](const QString& call) { return call.startsWith(u"contains"); };
    // The caller gets a text that names the failed step, not the "service unavailable" thrown by
    // the table.
    EXPECT_EQ(runTask(toggleFavorite->call(ToggleFavoriteParams{kAccount, QStringLiteral("7"), StreamType::series, {}})).errorMessage(),
        QStringLiteral("Failed to check favorite"));
    // The list still holds the calls of the last case, so only its final entry is compared. An add
    // or remove after the failed check would stand there instead.
    EXPECT_EQ(world.favoritesTable->calls.last(), QStringLiteral("contains 7")) << "nothing changed after a failed check";
}

} // namespace
} // namespace tavelin

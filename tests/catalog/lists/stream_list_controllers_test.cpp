/*
 * Drives the favourites and watch later controllers over in-memory tables and checks the states
 * they publish, the table calls they make and the analytics events they record. A toggle on a
 * loaded list changes the key set at once and then waits its turn at the table; if it fails, the
 * keys are put back only when no newer toggle of that stream is waiting. Tests hold table calls
 * back with the gate, pick failures through the fails callback and move time with the clock. A
 * list has to be loaded before such toggles, because a toggle without one takes another path.
 */
#include "app/catalog/lists/stream_list_controllers.h"

#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::runTask;

const QString kAccount = QStringLiteral("acc-1");

// Gives a marker instead of an empty list when nothing is loaded, so that an error or loading
// state cannot pass for a loaded list without entries.
QStringList keysOf(const FavoritesState& state)
{
    const auto* loaded = state.as<FavoritesLoaded>();
    return loaded ? loaded->keys.toList() : QStringList{QStringLiteral("<not loaded>")};
}

class FavoritesControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copies the state at each signal, so states holds the full history, including what
        // loadList publishes.
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, [this] { states.push_back(controller->state()); });
    }

    // Writes to the table directly, so the controller knows nothing of it until it loads. The
    // second added to the clock gives each row its own time and so a definite newest-first order;
    // clearing calls leaves only the controller's own calls to be counted.
    void storeFavorite(const QString& streamId, StreamType type)
    {
        runTask(world.favoritesTable->add(kAccount, streamId, type));
        world.clock->advance(std::chrono::seconds(1));
        world.favoritesTable->calls.clear();
    }
    void loadList()
    {
        runTask(controller->reload());
        ASSERT_TRUE(controller->state().is<FavoritesLoaded>());
        world.favoritesTable->calls.clear();
    }

    // The order of these members matters: the controller's initialiser takes its use cases, logger
    // and clock from world and also needs analytics, so both must be built before it.
    testing::UserListWorld world;
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    std::shared_ptr<FavoritesController> controller = std::make_shared<FavoritesController>(world.useCase<LoadFavoritesUseCase>(world.favorites),
        world.useCase<ToggleFavoriteUseCase>(world.favorites), world.getSelectedAccount, world.logger, analytics, world.clock);
    std::vector<FavoritesState> states;
    LogCapture log;
};

TEST_F(FavoritesControllerTest, AReloadShowsLoadingThenTheListNewestFirst)
{
    storeFavorite(QStringLiteral("1"), StreamType::movie);
    storeFavorite(QStringLiteral("2"), StreamType::series);
    runTask(controller->reload());
    ASSERT_EQ(states.size(), 2U);
    EXPECT_TRUE(states[0].is<FavoritesLoading>());
    EXPECT_EQ(keysOf(states[1]), (QStringList{QStringLiteral("series:2"), QStringLiteral("movie:1")}));

    runTask(controller->reload());
    EXPECT_EQ(states.size(), 2U) << "no Loading over a loaded list, and an equal list is not published again";
}

TEST_F(FavoritesControllerTest, TwoQuickTogglesOfOneStreamShowAtOnceAndRunOneAfterTheOther)
{
    loadList();
    // A closed gate holds a table call after it has been noted in calls, so the order of calls can
    // be read while none has finished.
    world.favoritesTable->gate.closed = true;
    // The task runs up to its first wait as soon as it is called, which is why the new key shows
    // before anything is released or awaited.
    auto first = controller->toggle(QStringLiteral("1"), StreamType::movie);
    EXPECT_EQ(keysOf(controller->state()), QStringList{QStringLiteral("movie:1")});
    auto second = controller->toggle(QStringLiteral("1"), StreamType::movie);
    EXPECT_EQ(keysOf(controller->state()), QStringList()) << "the second toggle shows at once";
    EXPECT_EQ(world.favoritesTable->calls, QStringList{QStringLiteral("add movie:1")}) << "the second waits for the first";

    // Letting the add finish is what allows the waiting toggle to send its remove. The second
    // release then finishes that remove.
    world.favoritesTable->gate.releaseOne();
    EXPECT_EQ(world.favoritesTable->calls, (QStringList{QStringLiteral("add movie:1"), QStringLiteral("remove movie:1")}));
    world.favoritesTable->gate.releaseOne();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_TRUE(world.favoritesTable->rows.empty());
    EXPECT_EQ(keysOf(controller->state()), QStringList());
    ASSERT_EQ(analytics->events.size(), 2);
    EXPECT_EQ(analytics->events[0].name, QStringLiteral("favorite_toggle"));
    EXPECT_EQ(analytics->events[0].parameters,
        (AnalyticsParams{{QStringLiteral("content_type"), QStringLiteral("movie")}, {QStringLiteral("enabled"), true}}));
    EXPECT_EQ(analytics->events[1].parameters.value(QStringLiteral("enabled")), QVariant(false));
}

// Each case queues toggles of one stream with the gate closed, lets them
// through one by one, and fails the ones named.
TEST_F(FavoritesControllerTest, AFailedToggleIsUndoneOnlyWhenNoNewerToggleOfTheStreamWaits)
{
    struct Case {
        const char* name;
        int toggles;
        QList<int> failing; // 1-based order of the calls that fail
        QStringList keysAfter;
        bool storedAfter;
    };
    // The toggles alternate between add and remove. In the second case the add fails, the remove
    // and the next add succeed, and the row is stored. In the third, going back one step from the
    // failed remove would show movie:1, which was never stored; the controller must return to the
    // last state the service confirmed, the empty list.
    const QList<Case> cases{
        {"a lone failed add is undone", 1, {1}, {}, false},
        {"a failed first of three is not undone while the others wait", 3, {1}, {QStringLiteral("movie:1")}, true},
        {"both of two failing: back to what the service holds", 2, {1, 2}, {}, false},
        {"only the second of two failing: back to the first's outcome", 2, {2}, {QStringLiteral("movie:1")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied before the load, so each case starts from a loaded, empty list and
        // its first toggle is an add.
        world.favoritesTable->rows.clear();
        controller->reset();
        loadList();
        int call = 0;
        // Set after loadList, so that the load is not counted and call 1 is the first toggle's.
        world.favoritesTable->fails = [&](const QString&) { return c.failing.contains(++call); };
        world.favoritesTable->gate.closed = true;
        std::vector<QCoro::Task<>> running;
        // All toggles are started before any is released, so the later ones are really waiting
        // when an earlier one fails.
        for (int i = 0; i < c.toggles; ++i) running.push_back(controller->toggle(QStringLiteral("1"), StreamType::movie));
        for (int i = 0; i < c.toggles; ++i) {
            world.favoritesTable->gate.releaseOne();
            if (i + 1 < c.toggles) {
                // From an empty list, three toggles leave the stream shown and two leave it
                // hidden. That must hold after every release but the last, whose failure may undo
                // it.
                EXPECT_EQ(keysOf(controller->state()), c.toggles % 2 ? QStringList{QStringLiteral("movie:1")} : QStringList())
                    << "nothing is undone while a toggle waits";
            }
        }
        for (auto& task : running) runTask(std::move(task));
        world.favoritesTable->gate.closed = false;
        // The failing callback refers to this case's variables, so it is replaced before they go
        // out of scope.
        world.favoritesTable->fails = [](const QString&) { return false; };
        EXPECT_EQ(keysOf(controller->state()), c.keysAfter);
        EXPECT_EQ(!world.favoritesTable->rows.empty(), c.storedAfter);
    }
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to toggle favorite 1: Failed to add favorite")).isEmpty());
}

TEST_F(FavoritesControllerTest, ToggleBeforeTheListIsLoadedAsksTheListAndThenReadsItAgain)
{
    storeFavorite(QStringLiteral("4"), StreamType::live);
    // Without a loaded list the controller cannot tell which way to toggle, so it asks the table
    // first. Stream 4 is stored, so the answer leads to a remove, and the load after it brings the
    // first list on screen.
    runTask(controller->toggle(QStringLiteral("4"), StreamType::live));
    EXPECT_TRUE(states.back().is<FavoritesLoaded>());
    EXPECT_TRUE(std::none_of(states.begin(), states.end() - 1, [](const FavoritesState& s) { return s.is<FavoritesLoaded>(); }))
        << "nothing changed on screen before the answer";
    EXPECT_EQ(world.favoritesTable->calls, (QStringList{QStringLiteral("contains 4"), QStringLiteral("remove live:4"), QStringLiteral("load acc-1")}));
    EXPECT_EQ(keysOf(controller->state()), QStringList());
}

TEST_F(FavoritesControllerTest, NewlyAddedFavouritesComeFirstInDisplayOrder)
{
    storeFavorite(QStringLiteral("2"), StreamType::movie);
    storeFavorite(QStringLiteral("3"), StreamType::movie);
    storeFavorite(QStringLiteral("9"), StreamType::series);
    loadList();
    runTask(controller->toggle(QStringLiteral("1"), StreamType::movie));
    const auto* loaded = controller->state().as<FavoritesLoaded>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->keys.contains(QStringLiteral("movie:1")));
    EXPECT_EQ(loaded->items.size(), 3U) << "the key set decides membership; items stay as loaded";
    // Stream 1 has a key but no loaded item, so it is put in front; 3 and 2 follow in loaded
    // order, 3 being stored a second later. Series 9 is left out by its type.
    EXPECT_EQ(controller->state().orderedIdsOf(StreamType::movie), (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2")}));

    // Switching 3 off removes only its key, and that is enough to drop it from the order.
    runTask(controller->toggle(QStringLiteral("3"), StreamType::movie));
    EXPECT_EQ(controller->state().orderedIdsOf(StreamType::movie), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(controller->state().orderedIdsOf(StreamType::series), QStringList{QStringLiteral("9")});
    EXPECT_TRUE(FavoritesState(FavoritesError{QStringLiteral("x")}).orderedIdsOf(StreamType::movie).isEmpty());
}

TEST_F(FavoritesControllerTest, RefreshIsThrottledForFiveMinutesAndAFailedLoadKeepsTheListButNotTheThrottle)
{
    runTask(controller->refreshIfStale());
    runTask(controller->refreshIfStale());
    EXPECT_EQ(world.favoritesTable->calls.size(), 1);
    // At 299 seconds the list still counts as fresh; one second more makes 300, and the refresh
    // loads.
    world.clock->advance(std::chrono::seconds(299));
    runTask(controller->refreshIfStale());
    EXPECT_EQ(world.favoritesTable->calls.size(), 1);
    world.clock->advance(std::chrono::seconds(1));
    runTask(controller->refreshIfStale());
    EXPECT_EQ(world.favoritesTable->calls.size(), 2);

    world.favoritesTable->fails = [](const QString&) { return true; };
    const FavoritesState shown = controller->state();
    world.clock->advance(std::chrono::seconds(300));
    runTask(controller->refreshIfStale());
    EXPECT_EQ(controller->state(), shown) << "a failed load never replaces a loaded list";
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to load favorites: Failed to load favorites")).isEmpty());
    // No time has passed since the failed load, yet this one goes out as the fourth call, because
    // a failure does not start a new five-minute wait.
    runTask(controller->refreshIfStale());
    EXPECT_EQ(world.favoritesTable->calls.size(), 4) << "after a failure the next refresh loads again";

    // After a reset there is no list left to protect, so the same failure now shows as an error
    // state.
    controller->reset();
    runTask(controller->reload());
    EXPECT_EQ(controller->state(), FavoritesState(FavoritesError{QStringLiteral("Failed to load favorites")}));
}

TEST_F(FavoritesControllerTest, WithoutASelectedAccountNothingIsAskedAndAnAnswerForAFormerAccountIsDropped)
{
    world.accounts->selectNone();
    runTask(controller->reload());
    EXPECT_EQ(controller->state(), FavoritesState(FavoritesError{QStringLiteral("No source selected")}));
    runTask(controller->toggle(QStringLiteral("1"), StreamType::movie));
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Cannot toggle a favorite without a selected account")).isEmpty());
    EXPECT_TRUE(world.favoritesTable->calls.isEmpty());

    world.accounts->select(kAccount);
    storeFavorite(QStringLiteral("1"), StreamType::movie);
    // The gate keeps the first account's reload waiting while the controller is reset and the
    // account changes, so its answer arrives too late.
    world.favoritesTable->gate.closed = true;
    auto late = controller->reload();
    controller->reset();
    world.accounts->select(QStringLiteral("acc-2"));
    world.favoritesTable->gate.open();
    runTask(std::move(late));
    EXPECT_TRUE(controller->state().is<FavoritesInitial>()) << "the former account's list is not shown";
    // A new reload asks for acc-2, which has no rows; the favourite stored for acc-1 must not turn
    // up.
    runTask(controller->reload());
    EXPECT_EQ(keysOf(controller->state()), QStringList());
}

TEST(WatchLaterControllerTest, ToggleWorksOnItsOwnListWithItsOwnTexts)
{
    testing::UserListWorld world;
    LogCapture log;
    auto analytics = std::make_shared<testing::RecordingAnalytics>();
    WatchLaterController controller(world.useCase<LoadWatchLaterUseCase>(world.watchLater), world.useCase<ToggleWatchLaterUseCase>(world.watchLater),
        world.getSelectedAccount, world.logger, analytics, world.clock);
    // Loaded first, so that the toggle changes the shown list directly and its key can be checked.
    runTask(controller.reload());
    runTask(controller.toggle(QStringLiteral("8"), StreamType::series));
    ASSERT_TRUE(controller.state().is<WatchLaterLoaded>());
    EXPECT_TRUE(controller.state().as<WatchLaterLoaded>()->keys.contains(QStringLiteral("series:8")));
    EXPECT_EQ(world.watchLaterTable->rows.size(), 1U);
    EXPECT_TRUE(world.favoritesTable->rows.empty());
    EXPECT_EQ(analytics->eventNames(), QStringList{QStringLiteral("watch_later_toggle")});

    // From here every table call fails. The key for 9 is shown at first and must be gone again
    // once the add has failed.
    world.watchLaterTable->fails = [](const QString&) { return true; };
    runTask(controller.toggle(QStringLiteral("9"), StreamType::movie));
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to toggle watch later 9: Failed to add to watch later")).isEmpty());
    EXPECT_FALSE(controller.state().as<WatchLaterLoaded>()->keys.contains(QStringLiteral("movie:9")));
}

} // namespace
} // namespace tavelin

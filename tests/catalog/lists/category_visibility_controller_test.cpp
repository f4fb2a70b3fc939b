/*
 * Drives the category visibility controller against in-memory fakes and checks the states it
 * publishes, the calls that reach the fake table, the log and the analytics. Stored choices go
 * straight into the table, a load merges them with the cached categories, and later changes go
 * through the controller. Failures are injected by a predicate over the text of each call, and a
 * gate holds calls so that overlapping saves can be observed half way. The fixture's world, cache
 * and state history are shared by the helpers and the test bodies, and gtest builds a new fixture
 * for each test.
 */
#include "app/catalog/lists/category_visibility_controller.h"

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

// Ids are positions starting at 1 within one call, so separate lists reuse the same ids: {"News",
// "Adult"} gives News "1" and Adult "2". A category is therefore identified only by its type and
// id together, as in "live:2".
QList<MediaCategory> categories(std::initializer_list<const char*> names)
{
    QList<MediaCategory> list;
    int id = 0;
    for (const char* name : names) list.append(MediaCategory{QString::number(++id), QString::fromUtf8(name)});
    return list;
}

// A state that is not loaded yields a marker entry instead of an empty list, so a comparison with
// "nothing hidden" cannot pass by accident and a failure message shows the reason.
QStringList hiddenOf(const CategoryVisibilityState& state)
{
    const auto* loaded = state.as<CategoryVisibilityLoaded>();
    return loaded ? loaded->hiddenKeys.toList() : QStringList{QStringLiteral("<not loaded>")};
}

class CategoryVisibilityControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cached->lists = CachedCategories{categories({"Action", "Drama"}), categories({"Kids"}), categories({"News", "Adult"})};
        // Each notification stores a copy of the state at that moment, which lets a test check
        // intermediate states and count how many were published.
        QObject::connect(&controller, &StateHolderBase::stateChanged, [this] { states.push_back(controller.state()); });
    }
    // Writes to the table without going through the controller, as if the choice had been saved
    // earlier. The recorded calls are cleared afterwards so that later checks see only the calls
    // the test itself causes. It must run before a failure predicate or a closed gate is set up.
    void storeChoice(const QString& categoryId, StreamType type, bool visible)
    {
        runTask(world.visibilityTable->save(kAccount, categoryId, type, visible));
        world.visibilityTable->calls.clear();
    }

    // Members are initialised in declaration order, and the controller's initialiser reads the
    // world, the cache and the analytics recorder. They have to stay above it.
    testing::UserListWorld world;
    std::shared_ptr<testing::FakeCachedCategories> cached = std::make_shared<testing::FakeCachedCategories>();
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    CategoryVisibilityController controller{world.useCase<LoadCategoryVisibilityUseCase>(world.visibility),
        world.useCase<SaveCategoryVisibilityUseCase>(world.visibility), world.getSelectedAccount, cached, world.logger, analytics};
    std::vector<CategoryVisibilityState> states;
    LogCapture log;
};

TEST_F(CategoryVisibilityControllerTest, TheFirstLoadShowsMoviesWithTheHiddenKeysOfTheStoredChoices)
{
    storeChoice(QStringLiteral("2"), StreamType::live, false);
    storeChoice(QStringLiteral("1"), StreamType::movie, true);
    // Movie "1" is stored as visible and series "1" as hidden, so a lookup that ignored the type
    // would give a wrong answer for one of them.
    storeChoice(QStringLiteral("1"), StreamType::series, false);
    runTask(controller.load());

    ASSERT_EQ(states.size(), 2U);
    EXPECT_TRUE(states[0].is<CategoryVisibilityLoading>());
    const auto* loaded = controller.state().as<CategoryVisibilityLoaded>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->selectedType, StreamType::movie);
    EXPECT_EQ(loaded->categoriesOf(), cached->lists.movieCategories);
    EXPECT_EQ(hiddenOf(controller.state()), (QStringList{QStringLiteral("live:2"), QStringLiteral("series:1")}));
    // The cache is asked once, with the key derived from the account's endpoint and not with the
    // account id that the visibility table uses.
    EXPECT_EQ(cached->accountKeys, QStringList{world.accounts->accounts.front().endpoint().accountKey()});

    const CategoryVisibilityState& state = controller.state();
    EXPECT_TRUE(state.isVisible(StreamType::movie, QStringLiteral("1"))) << "stored as visible";
    EXPECT_FALSE(state.isVisible(StreamType::series, QStringLiteral("1")));
    EXPECT_TRUE(state.isVisible(StreamType::movie, QStringLiteral("2"))) << "no stored choice";
    // Before anything is loaded there are no hidden keys to consult, so even live "2", stored as
    // hidden above, counts as visible.
    EXPECT_TRUE(CategoryVisibilityState(CategoryVisibilityLoading{}).isVisible(StreamType::live, QStringLiteral("2")));
}

TEST_F(CategoryVisibilityControllerTest, ChoosingASectionKeepsItAcrossReloadsAndTheSameChipChangesNothing)
{
    runTask(controller.load());
    controller.selectType(StreamType::live);
    EXPECT_EQ(controller.state().as<CategoryVisibilityLoaded>()->categoriesOf(), cached->lists.liveCategories);
    // The count is taken after the first switch to live, so an unchanged count proves that
    // choosing the selected type again publishes no state at all.
    const std::size_t published = states.size();
    controller.selectType(StreamType::live);
    EXPECT_EQ(states.size(), published);
    runTask(controller.load());
    EXPECT_EQ(controller.state().as<CategoryVisibilityLoaded>()->selectedType, StreamType::live);
}

// A failed reload keeps what is shown: otherwise every hidden category
// (often adult ones) would reappear after one network error.
TEST_F(CategoryVisibilityControllerTest, AFailedReloadKeepsHiddenCategoriesHidden)
{
    storeChoice(QStringLiteral("2"), StreamType::live, false);
    runTask(controller.load());
    // The predicate sees the call text and makes every later load fail, while saves would still
    // succeed.
    world.visibilityTable->fails = [](const QString& call) { return call.startsWith(u"load"); };
    runTask(controller.load());
    EXPECT_FALSE(controller.state().isVisible(StreamType::live, QStringLiteral("2")));
    // The phrase appears twice because the log line joins the controller's own prefix to the
    // message of the failed use case.
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to load category visibility: Failed to load category visibility")).isEmpty());

    // Reset drops the loaded state. With nothing left to keep, the same failing load now ends in
    // the error state.
    controller.reset();
    runTask(controller.load());
    EXPECT_EQ(controller.state(), CategoryVisibilityState(CategoryVisibilityError{QStringLiteral("Failed to load category visibility")}));
}

// Saves fail on purpose in the order listed; only the failed category goes
// back, and only when no newer change of it waits.
TEST_F(CategoryVisibilityControllerTest, AFailedSaveUndoesOnlyItsOwnCategory)
{
    runTask(controller.load());
    // With the gate closed both saves start but cannot finish, so the hidden keys checked below
    // come from the controller's immediate update and not from a completed save.
    world.visibilityTable->gate.closed = true;
    world.visibilityTable->fails = [](const QString& call) { return call == QStringLiteral("save live:2=hidden"); };
    auto adult = controller.setVisibility(QStringLiteral("2"), StreamType::live, false);
    auto news = controller.setVisibility(QStringLiteral("1"), StreamType::live, false);
    EXPECT_EQ(hiddenOf(controller.state()), (QStringList{QStringLiteral("live:2"), QStringLiteral("live:1")}));
    world.visibilityTable->gate.open();
    runTask(std::move(adult));
    runTask(std::move(news));
    EXPECT_EQ(hiddenOf(controller.state()), QStringList{QStringLiteral("live:1")}) << "the later successful change stays";
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to set visibility for 2: Failed to save category visibility")).isEmpty());
    // Two changes were made but only live "1" was saved, so a single event shows that the failed
    // change is not reported.
    ASSERT_EQ(analytics->events.size(), 1);
    EXPECT_EQ(analytics->events[0].name, QStringLiteral("category_visibility_change"));
    EXPECT_EQ(analytics->events[0].parameters,
        (AnalyticsParams{{QStringLiteral("content_type"), QStringLiteral("live")}, {QStringLiteral("enabled"), false}}));

    // Hide, show and hide again quickly: the failing first is not undone while the others wait.
    world.visibilityTable->gate.closed = true;
    // The predicate holds a reference to this counter, so the counter must outlive the three
    // changes; they are all run to completion before the test ends. Only the first call gets true,
    // which fails the first hide and lets the show and the second hide succeed.
    int call = 0;
    world.visibilityTable->fails = [&call](const QString&) { return ++call == 1; };
    std::vector<QCoro::Task<>> changes;
    changes.push_back(controller.setVisibility(QStringLiteral("2"), StreamType::movie, false));
    changes.push_back(controller.setVisibility(QStringLiteral("2"), StreamType::movie, true));
    changes.push_back(controller.setVisibility(QStringLiteral("2"), StreamType::movie, false));
    // Lets just the first hide finish, and it fails. Undoing it would make movie "2" visible, but
    // two newer changes are still pending, so the screen stays hidden.
    world.visibilityTable->gate.releaseOne();
    EXPECT_FALSE(controller.state().isVisible(StreamType::movie, QStringLiteral("2")));
    // Two calls are recorded, the failed hide and the show now held at the gate. The second hide
    // has not been sent yet.
    EXPECT_EQ(world.visibilityTable->calls.filter(QStringLiteral("movie:2")).size(), 2) << "the next save starts only after the first";
    world.visibilityTable->gate.open();
    for (auto& change : changes) runTask(std::move(change));
    EXPECT_FALSE(controller.state().isVisible(StreamType::movie, QStringLiteral("2")));
    EXPECT_FALSE(world.visibilityTable->rows.back().isVisible) << "the service ends where the screen does";
}

TEST_F(CategoryVisibilityControllerTest, ALoneFailedSaveGoesBackToTheStoredChoice)
{
    // The stored choice is hidden, which differs from the default for a category without one. A
    // rollback to the default would leave it visible and fail the check below.
    storeChoice(QStringLiteral("1"), StreamType::series, false);
    runTask(controller.load());
    world.visibilityTable->fails = [](const QString& call) { return call.startsWith(u"save"); };
    runTask(controller.setVisibility(QStringLiteral("1"), StreamType::series, true));
    EXPECT_FALSE(controller.state().isVisible(StreamType::series, QStringLiteral("1")));
    EXPECT_TRUE(analytics->events.isEmpty());
}

TEST_F(CategoryVisibilityControllerTest, WithoutAnAccountOrCachedCategories)
{
    world.accounts->selectNone();
    runTask(controller.load());
    EXPECT_EQ(controller.state(), CategoryVisibilityState(CategoryVisibilityError{QStringLiteral("No source selected")}));
    runTask(controller.setVisibility(QStringLiteral("1"), StreamType::movie, false));
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Cannot save category visibility without a selected account")).isEmpty());
    // Covers both calls above: without an account neither the load nor the save reaches the table.
    EXPECT_TRUE(world.visibilityTable->calls.isEmpty());

    world.accounts->select(kAccount);
    // A failing category cache is tolerated, unlike a failing visibility load, which gives an
    // error state when nothing was loaded before.
    cached->failing = true;
    runTask(controller.load());
    const auto* loaded = controller.state().as<CategoryVisibilityLoaded>();
    ASSERT_NE(loaded, nullptr) << "no cached catalogue still gives a loaded state";
    EXPECT_TRUE(loaded->movieCategories.empty());
    EXPECT_TRUE(loaded->seriesCategories.empty());
    EXPECT_TRUE(loaded->liveCategories.empty());
}

} // namespace
} // namespace tavelin

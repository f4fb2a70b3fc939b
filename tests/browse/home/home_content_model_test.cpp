/*
 * Tests how home content is loaded, refreshed and retried, by recording each state the model
 * publishes. The cache read, the provider load and the forced refresh are three scripted use
 * cases, and a closed gate on one of them holds its answer back so that other work can overtake
 * it. load ends once something is shown or has failed; a provider fetch after a cache hit goes on
 * in the background until whenBackgroundIdle. The order and number of recorded states matter as
 * much as the last one, so many tests clear the record before the step they check.
 */
#include "app/browse/home/home_content_model.h"

#include "tests/browse/browse_fixtures.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::movie;
using testing::runTask;
using testing::ScriptedAccounts;
using testing::ScriptedSnapshotUseCase;

// Names are derived from the ids, so two snapshots made from the same ids have equal content. The
// model can then find a fetch equal to the cache.
CatalogSnapshot moviesSnapshot(const QStringList& ids)
{
    CatalogSnapshot snapshot;
    for (const QString& id : ids) snapshot.movies.append(movie(id, QStringLiteral("Movie ") + id));
    return snapshot;
}

QStringList movieIds(const CatalogSnapshot& snapshot)
{
    QStringList ids;
    for (const Movie& m : snapshot.movies) ids.append(m.streamId);
    return ids;
}

// Holds a model together with the scripted parts behind it. The members are initialised in the
// order they are declared, so the model has to come after everything passed to its constructor.
class HomeContentModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A copy of the state is kept at each signal, because model->state() gives only the latest
        // and would hide the steps in between.
        QObject::connect(model.get(), &StateHolderBase::stateChanged, [this] { states.push_back(model->state()); });
    }

    // The ASSERT macros return without a value and cannot be used in a function with a result, so
    // this one records the failure and goes on with an empty state. That state is static because a
    // reference to it is returned. An index past the end makes at() throw.
    const HomeContentLoaded& loadedAt(std::size_t index) const
    {
        const auto* loaded = states.at(index).as<HomeContentLoaded>();
        EXPECT_NE(loaded, nullptr) << "state " << index << " is not loaded";
        static const HomeContentLoaded none;
        return loaded ? *loaded : none;
    }
    // Any other kind of state gives a marker text, so a comparison with the expected key fails
    // readably instead of crashing.
    QString errorKeyAt(std::size_t index) const
    {
        const auto* error = states.at(index).as<HomeContentError>();
        return error ? error->messageKey : QStringLiteral("<not an error>");
    }
    // Content shown from the cache, with the background fetch done.
    void showFromCache(const QStringList& ids)
    {
        // With equal answers the background fetch leaves the cached content as it is. Clearing the
        // record afterwards lets the calling test count its states from 0.
        cached->answerWith(moviesSnapshot(ids));
        fetch->answerWith(moviesSnapshot(ids));
        runTask(model->load());
        runTask(model->whenBackgroundIdle());
        states.clear();
    }

    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<ScriptedAccounts> accounts = std::make_shared<ScriptedAccounts>();
    std::shared_ptr<ScriptedSnapshotUseCase> cached = std::make_shared<ScriptedSnapshotUseCase>();
    std::shared_ptr<ScriptedSnapshotUseCase> fetch = std::make_shared<ScriptedSnapshotUseCase>();
    std::shared_ptr<ScriptedSnapshotUseCase> forced = std::make_shared<ScriptedSnapshotUseCase>();
    std::shared_ptr<ActiveAccountHolder> active = std::make_shared<ActiveAccountHolder>();
    // cached, fetch and forced have the same type, so the compiler would not notice if they were
    // swapped. The first is read from the cache, the second loads from the provider and the last
    // serves a manual refresh.
    std::shared_ptr<HomeContentModel> model = std::make_shared<HomeContentModel>(std::make_shared<GetSelectedAccount>(accounts, logger), cached, fetch,
        std::make_shared<ResetLocalAccounts>(accounts, logger), active, logger, forced);
    std::vector<HomeContentState> states;
    LogCapture log;
};

// Covers a cache hit followed by a provider answer with one film more: two states, neither of them
// an error or a message.
TEST_F(HomeContentModelTest, ACacheHitShowsAtOnceAndADifferingBackgroundFetchIsMergedWithoutAMessage)
{
    cached->answerWith(moviesSnapshot({QStringLiteral("1")}));
    fetch->answerWith(moviesSnapshot({QStringLiteral("1"), QStringLiteral("2")}));
    // The closed gate holds the provider's answer, so exactly one state can exist after load. It
    // also shows that load does not wait for the background fetch.
    fetch->gate.closed = true;
    runTask(model->load());

    ASSERT_EQ(states.size(), 1U) << "the cached content, before the provider answers";
    EXPECT_EQ(movieIds(loadedAt(0).snapshot), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(loadedAt(0).refreshing);
    EXPECT_EQ(active->accountId(), QStringLiteral("acc-1"));

    fetch->gate.open();
    runTask(model->whenBackgroundIdle());
    ASSERT_EQ(states.size(), 2U);
    EXPECT_EQ(movieIds(loadedAt(1).snapshot), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_FALSE(loadedAt(1).outcome.has_value()) << "a background update shows no message";
}

// The first half has a fetch equal to the cache, the second a fetch that fails.
TEST_F(HomeContentModelTest, ABackgroundFetchEqualToTheCacheOrFailingKeepsTheShownSnapshot)
{
    cached->answerWith(moviesSnapshot({QStringLiteral("1")}));
    fetch->answerWith(moviesSnapshot({QStringLiteral("1")}));
    runTask(model->load());
    runTask(model->whenBackgroundIdle());
    ASSERT_EQ(states.size(), 1U) << "the cached content alone: an equal fetch publishes nothing at all";
    EXPECT_EQ(movieIds(loadedAt(0).snapshot), QStringList{QStringLiteral("1")});
    states.clear();

    fetch->failWith(QStringLiteral("error_connection_timeout"));
    runTask(model->load());
    runTask(model->whenBackgroundIdle());
    // The second load publishes the cached content again, then the same content with a failed
    // outcome. A provider failure behind shown content never turns into an error state here.
    ASSERT_EQ(states.size(), 2U);
    const HomeContentLoaded& failed = loadedAt(1);
    EXPECT_EQ(movieIds(failed.snapshot), QStringList{QStringLiteral("1")});
    ASSERT_TRUE(failed.outcome.has_value());
    EXPECT_TRUE(failed.outcome->failed);
    EXPECT_EQ(failed.outcome->newCount, 0);
    EXPECT_FALSE(failed.outcome->changed);
    EXPECT_EQ(log.linesContaining(QStringLiteral("❌ Background fetch failed: error_connection_timeout")).size(), 1);
}

// Categories alone give nothing to watch, so the model shows loading and waits for the provider,
// as with no cache at all.
TEST_F(HomeContentModelTest, ACacheWithOnlyCategoriesCountsAsEmpty)
{
    CatalogSnapshot categoriesOnly;
    categoriesOnly.vodCategories = {MediaCategory{QStringLiteral("1"), QStringLiteral("Drama")}};
    cached->answerWith(categoriesOnly);
    fetch->answerWith(moviesSnapshot({QStringLiteral("7")}));
    runTask(model->load());
    ASSERT_EQ(states.size(), 2U);
    EXPECT_TRUE(states[0].is<HomeContentLoading>());
    EXPECT_EQ(movieIds(loadedAt(1).snapshot), QStringList{QStringLiteral("7")});
    EXPECT_EQ(fetch->accountKeys.size(), 1) << "no second fetch in the background after a provider load";
}

// Each case breaks one step of a load and names the key that the last state must carry. A failure
// text from the fetch is passed on as it is, while account failures are mapped to fixed keys and a
// throw or a result without a value ends in the generic one.
TEST_F(HomeContentModelTest, EveryFailureEndsInItsMessageKey)
{
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString key;
    } cases[] = {
        {"locked keychain", [this] { accounts->failure = SecureStorageFailure(SecureStorageFailureReason::unavailable); },
            QStringLiteral("home_error_secure_storage_unavailable")},
        {"corrupt key", [this] { accounts->failure = SecureStorageFailure(SecureStorageFailureReason::corruptKey); },
            QStringLiteral("home_error_secure_storage_unavailable")},
        {"account list unreadable", [this] { accounts->failure = Failure(QStringLiteral("Failed to get accounts: offline")); },
            QStringLiteral("home_error_account_load_failed")},
        {"no account selected", [this] { accounts->accounts.clear(); }, QStringLiteral("home_error_no_account_selected")},
        {"account lookup throws", [this] { accounts->throws = true; }, QStringLiteral("error_content_load_generic")},
        {"fetch fails with a loader key", [this] { fetch->failWith(QStringLiteral("error_panel_empty")); },
            QStringLiteral("error_panel_empty")},
        {"fetch fails with any text", [this] { fetch->failWith(QStringLiteral("Use case threw: boom")); },
            QStringLiteral("Use case threw: boom")},
        {"fetch gives no value and no failure",
            [this] { fetch->answer = [](const ProviderEndpoint&) { return Result<CatalogSnapshot>::success(); }; },
            QStringLiteral("error_content_load_generic")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *accounts = ScriptedAccounts();
        // These are the defaults for a load that would succeed from the provider. They are set
        // again in every round, before arrange, so that a case changes one thing and inherits
        // nothing from the case before.
        cached->answerWith(CatalogSnapshot());
        fetch->answerWith(moviesSnapshot({QStringLiteral("1")}));
        c.arrange();
        // Cleared after arrange, so the state checked below was published by this case's load.
        states.clear();
        runTask(model->load());
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(errorKeyAt(states.size() - 1), c.key);
    }
    // The log is captured over all the cases together, and of them only the throwing lookup writes
    // this line.
    EXPECT_EQ(log.linesContaining(QStringLiteral("❌ Error loading content: ")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("❌ Failed to load content: error_panel_empty")).size(), 1);
}

// Counts publications when the same failure happens twice in a row.
TEST_F(HomeContentModelTest, TheSameFixedErrorIsPublishedOnceButAFetchFailureEveryTime)
{
    accounts->accounts.clear();
    runTask(model->load());
    runTask(model->load());
    // A load without an account does not show loading first, otherwise the count would be higher.
    EXPECT_EQ(states.size(), 1U) << "the shared no-account error is the current state already";

    *accounts = ScriptedAccounts();
    fetch->failWith(QStringLiteral("error_network_connection"));
    states.clear();
    runTask(model->load());
    runTask(model->load());
    // Two loads with two states each, loading and error, make four.
    EXPECT_EQ(states.size(), 4U) << "each load shows loading, then its own new error object";
}

// Three refreshes in a row, one with new films, one without and one that fails. The outcome's
// first number goes up with each of them, 1, 2, 3, so two refreshes with the same result still
// differ; after it come the count of new entries, whether anything changed and whether it failed.
TEST_F(HomeContentModelTest, AManualRefreshReportsWhatItFound)
{
    showFromCache({QStringLiteral("1"), QStringLiteral("2")});
    const CatalogSnapshot shown = model->loadedState()->snapshot;

    forced->answerWith(moviesSnapshot({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    runTask(model->refresh());
    // The shown content is published first with the refreshing flag, then again with the outcome.
    ASSERT_EQ(states.size(), 2U);
    EXPECT_TRUE(loadedAt(0).refreshing);
    EXPECT_FALSE(loadedAt(0).outcome.has_value());
    // Films 1 and 2 were shown and four came back, so two are new.
    EXPECT_EQ(loadedAt(1).outcome, (RefreshOutcome{1, 2, true, false}));
    EXPECT_FALSE(loadedAt(1).refreshing);
    EXPECT_EQ(movieIds(loadedAt(1).snapshot).size(), 4);

    // Nothing changed: the same snapshot lists stay, the count is still made.
    states.clear();
    const CatalogSnapshot before = model->loadedState()->snapshot;
    forced->answerWith(moviesSnapshot({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    runTask(model->refresh());
    EXPECT_EQ(loadedAt(1).outcome, (RefreshOutcome{2, 0, false, false}));
    // Equal content is not enough here: the list must still share its storage with the one shown
    // before, so the refreshed copy was not put in its place.
    EXPECT_TRUE(loadedAt(1).snapshot.movies.isSharedWith(before.movies));

    // A failed refresh keeps the content and reports a failure.
    states.clear();
    forced->failWith(QStringLiteral("error_connection_timeout"));
    runTask(model->refresh());
    // A failed refresh takes a number too, and reports no new entries and no change.
    EXPECT_EQ(loadedAt(1).outcome, (RefreshOutcome{3, 0, false, true}));
    EXPECT_EQ(movieIds(loadedAt(1).snapshot).size(), 4);
    EXPECT_FALSE(shown.movies.isEmpty());
}

// The first part refreshes a model that has shown nothing yet, which must go through fetch instead
// of forced. The second part starts a refresh while another is held.
TEST_F(HomeContentModelTest, ARefreshDuringARefreshDoesNothingAndWithoutContentItLoads)
{
    fetch->answerWith(moviesSnapshot({QStringLiteral("1")}));
    runTask(model->refresh());
    EXPECT_EQ(forced->accountKeys.size(), 0) << "no content yet: an ordinary load";
    ASSERT_NE(model->loadedState(), nullptr);

    forced->gate.closed = true;
    // refresh runs at the call as far as the closed gate, so it is already under way here. Its
    // refreshing state is cleared from the record, and what remains could only come from the
    // second call.
    auto first = model->refresh();
    states.clear();
    runTask(model->refresh());
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(forced->accountKeys.size(), 1);
    // The held refresh is let go and awaited, so no work is left running when the fixture is
    // destroyed.
    forced->gate.open();
    runTask(std::move(first));
}

// Only the latest work may publish. The first part has a load overtaken by a load, the second a
// refresh overtaken by a load.
TEST_F(HomeContentModelTest, ResultsOfOvertakenWorkAreDropped)
{
    // A load overtaken by a newer one.
    cached->gate.closed = true;
    cached->answerWith(moviesSnapshot({QStringLiteral("old")}));
    auto older = model->load();
    auto newer = model->load();
    // Both loads wait at the gate, and the older is let through alone. Its answer comes after the
    // newer load began, so it must be thrown away without a state.
    cached->gate.releaseOne();
    runTask(std::move(older));
    EXPECT_TRUE(states.empty()) << "the older load's cache read arrived after the newer load started";
    cached->answerWith(moviesSnapshot({QStringLiteral("new")}));
    fetch->answerWith(moviesSnapshot({QStringLiteral("new")}));
    cached->gate.open();
    runTask(std::move(newer));
    runTask(model->whenBackgroundIdle());
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(movieIds(model->loadedState()->snapshot), QStringList{QStringLiteral("new")});

    // A refresh overtaken by a load: only the load's result shows.
    states.clear();
    forced->gate.closed = true;
    forced->answerWith(moviesSnapshot({QStringLiteral("refreshed")}));
    auto refreshing = model->refresh();
    cached->answerWith(moviesSnapshot({QStringLiteral("reloaded")}));
    fetch->answerWith(moviesSnapshot({QStringLiteral("reloaded")}));
    // The load starts and finishes while the refresh is still held, so the refresh's answer comes
    // last and must still lose.
    runTask(model->load());
    forced->gate.open();
    runTask(std::move(refreshing));
    runTask(model->whenBackgroundIdle());
    EXPECT_EQ(movieIds(model->loadedState()->snapshot), QStringList{QStringLiteral("reloaded")});
    // The dropped refresh leaves no message and no refreshing flag behind on the content that
    // replaced it.
    EXPECT_FALSE(model->loadedState()->outcome.has_value());
    EXPECT_FALSE(model->loadedState()->refreshing);
}

// A refresh started for acc-1 ends after the user has moved to acc-2. Its films must not appear
// under the new account.
TEST_F(HomeContentModelTest, ARefreshOfAnAccountNoLongerShownPublishesNothing)
{
    showFromCache({QStringLiteral("1")});
    forced->gate.closed = true;
    forced->answerWith(moviesSnapshot({QStringLiteral("1"), QStringLiteral("from the old account")}));
    auto refreshing = model->refresh();

    // The user switches accounts; the new one loads from its cache while
    // its background fetch is held.
    accounts->accounts = {testing::account(QStringLiteral("acc-2"), QStringLiteral("other"))};
    cached->answerWith(moviesSnapshot({QStringLiteral("b")}));
    // With the new account's own fetch held, any state recorded after the clear below could only
    // come from the old refresh.
    fetch->gate.closed = true;
    runTask(model->load());
    states.clear();
    forced->gate.open();
    runTask(std::move(refreshing));
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(model->loadedState()->account.id(), QStringLiteral("acc-2"));
    EXPECT_EQ(active->accountId(), QStringLiteral("acc-2"));
    // Lets the new account's background fetch finish before the fixture goes away.
    fetch->gate.open();
    runTask(model->whenBackgroundIdle());
}

// The load takes over from the refresh and then fails itself, so neither would clear the
// refreshing flag in the ordinary way. Left set, it would show a refresh without end and could
// block later ones.
TEST_F(HomeContentModelTest, ALoadThatThrowsDuringARefreshEndsTheRefreshingState)
{
    showFromCache({QStringLiteral("1")});
    forced->gate.closed = true;
    auto refreshing = model->refresh();
    ASSERT_TRUE(model->loadedState()->refreshing);

    accounts->throws = true;
    // Content is already shown, so this failure keeps it instead of replacing it with the generic
    // error seen for a throw on an empty home.
    runTask(model->load());
    ASSERT_NE(model->loadedState(), nullptr) << "the shown content stays";
    EXPECT_FALSE(model->loadedState()->refreshing) << "the overtaken refresh no longer owns the spinner";
    EXPECT_EQ(movieIds(model->loadedState()->snapshot), QStringList{QStringLiteral("1")});

    // The overtaken refresh now gets its answer, which must not bring the flag back.
    forced->gate.open();
    runTask(std::move(refreshing));
    EXPECT_FALSE(model->loadedState()->refreshing);
    accounts->throws = false;
    forced->answerWith(moviesSnapshot({QStringLiteral("1")}));
    states.clear();
    runTask(model->refresh());
    // One state for refreshing and one for the outcome. An ignored refresh would have published
    // none.
    EXPECT_EQ(states.size(), 2U) << "a later refresh is accepted again";
}

// The load is held at the cache read when the model is closed, and its answer arrives only
// afterwards.
TEST_F(HomeContentModelTest, NothingIsPublishedAfterClose)
{
    cached->gate.closed = true;
    auto loading = model->load();
    model->close();
    cached->gate.open();
    runTask(std::move(loading));
    EXPECT_TRUE(states.empty());
}

// Resetting the local accounts throws data away, so retry may do it only when the key itself is
// corrupt. A locked keychain or another failure can pass by itself and gets a plain new load.
TEST_F(HomeContentModelTest, RetryResetsTheLocalAccountsOnlyForACorruptKey)
{
    const struct {
        const char* name;
        std::optional<Failure> failure;
        int resets;
    } cases[] = {
        {"corrupt key", SecureStorageFailure(SecureStorageFailureReason::corruptKey), 1},
        {"locked or unreachable keychain", SecureStorageFailure(SecureStorageFailureReason::unavailable), 0},
        {"another failure", Failure(QStringLiteral("Failed to get accounts: offline")), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *accounts = ScriptedAccounts();
        // The accounts object was replaced just above, so its reset count starts from 0 in each
        // case.
        accounts->failure = c.failure;
        runTask(model->load());
        ASSERT_TRUE(model->state().is<HomeContentError>());

        // The store works again (the keychain was unlocked, or the key reset).
        accounts->failure.reset();
        cached->answerWith(moviesSnapshot({QStringLiteral("1")}));
        fetch->answerWith(moviesSnapshot({QStringLiteral("1")}));
        // The failure is already gone from the accounts when retry runs, so the choice to reset
        // has to come from the error the earlier load left in the model.
        runTask(model->retry());
        runTask(model->whenBackgroundIdle());
        EXPECT_EQ(accounts->resets, c.resets);
        EXPECT_NE(model->loadedState(), nullptr) << "retry loads again";
    }
}

} // namespace
} // namespace tavelin

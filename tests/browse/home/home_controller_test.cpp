/*
 * Drives the home page controller through a scripted world and checks its reports, its selected
 * tab, the pages it opens and its behaviour once the page is gone. A test scripts the answers,
 * starts the controller and calls drain() so that pending work has run before anything is checked.
 * Results are read from the recorded snacks, the navigator's top page and the calls the fakes
 * kept. Snacks pile up until cleared, so checking their number needs a cleared list or a fresh
 * world.
 */
#include "app/browse/home/home_controller.h"

#include "app/browse/content/favorites_page_params.h"
#include "app/browse/home/desktop_tab.h"
#include "app/browse/search/search_page_params.h"
#include "tests/browse/home/home_fixture.h"
#include "tests/support/recording_crash_reporter.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::account;
using testing::HomeWorld;
using testing::movie;
using testing::runTask;
using testing::series;

// Movie ids run from zero, so a larger catalogue contains the ids of a smaller one: catalogue(3)
// is catalogue(2) plus id 2. The one channel is there even when both counts are zero.
CatalogSnapshot catalogue(int movies, int seriesCount = 0)
{
    CatalogSnapshot snapshot;
    for (int i = 0; i < movies; ++i) snapshot.movies.append(movie(QString::number(i), QStringLiteral("Movie ") + QString::number(i)));
    for (int i = 0; i < seriesCount; ++i) snapshot.series.append(series(QString::number(100 + i), QStringLiteral("Series")));
    snapshot.liveStreams.append(testing::channel(QStringLiteral("900"), QStringLiteral("News")));
    return snapshot;
}

class HomeControllerTest : public ::testing::Test {
protected:
    // The home page started over a cached catalogue, its first reports done.
    HomeController& startWith(const CatalogSnapshot& snapshot)
    {
        // Cache and fetch answer alike, so the fetch that follows the cache hit brings no change
        // to report.
        world.cached->answerWith(snapshot);
        world.fetch->answerWith(snapshot);
        HomeController& controller = world.start();
        world.drain();
        // Drops what the start itself reported, such as a line notice. A test about those reports
        // calls world.start() directly.
        world.snacks.clear();
        return controller;
    }

    HomeWorld world;
    testing::LogCapture log;
};

TEST_F(HomeControllerTest, EachRefreshOutcomeIsReportedOnceWithItsText)
{
    HomeController& controller = startWith(catalogue(2));
    // The cases run in order on one controller, each compared with the catalogue the one before it
    // left. Starting from two movies, catalogue(3) adds id 2, so n is 1; catalogue(14) adds ids 3
    // to 13, so n is 11; the renamed movie keeps its id, so nothing counts as new.
    const struct {
        const char* name;
        CatalogSnapshot fetched;
        bool fails;
        QString key;
        QVariantMap arguments;
        int durationMs;
        QString action;
    } cases[] = {
        // One new item is a count like any other, not a mere change.
        {"1 new item", catalogue(3), false, QStringLiteral("home_refresh_new_items"), {{QStringLiteral("n"), QStringLiteral("1")}}, 4000, {}},
        {"11 new items", catalogue(14), false, QStringLiteral("home_refresh_new_items"), {{QStringLiteral("n"), QStringLiteral("11")}}, 4000, {}},
        {"changed, nothing new", [] {
             CatalogSnapshot changed = catalogue(14);
             changed.movies[0].name = QStringLiteral("Renamed");
             return changed;
         }(),
            false, QStringLiteral("home_refresh_updated"), {}, 4000, {}},
        {"nothing changed", {}, false, QStringLiteral("home_refresh_up_to_date"), {}, 4000, {}},
        {"failed", {}, true, QStringLiteral("home_refresh_failed"), {}, 8000, QStringLiteral("button_retry")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.snacks.clear();
        if (c.fails) {
            world.forced->failWith(QStringLiteral("error_connection_timeout"));
        } else if (!c.fetched.movies.isEmpty()) {
            world.forced->answerWith(c.fetched);
        } else {
            // An empty snapshot in the table stands for whatever is loaded now, which depends on
            // the cases already run.
            world.forced->answerWith(world.content->loadedState()->snapshot);
        }
        controller.refreshCatalogNow();
        world.drain();
        // Must stop the test on failure, because the next lines index the first snack.
        ASSERT_EQ(world.snacks.size(), 1U);
        EXPECT_EQ(world.snacks[0].key, c.key);
        EXPECT_EQ(world.snacks[0].arguments, c.arguments);
        EXPECT_EQ(world.snacks[0].durationMs, c.durationMs);
        EXPECT_EQ(world.snacks[0].action, c.action);
    }

    // A later state carrying an outcome equal in all four fields shows nothing.
    const HomeContentLoaded shown = *world.content->loadedState();
    world.snacks.clear();
    world.content->emitState(HomeContentState::loaded(shown.account, shown.snapshot, false, shown.outcome));
    EXPECT_TRUE(world.snacks.empty());

    // The failed report's retry runs a manual refresh.
    const qsizetype refreshes = world.forced->accountKeys.size();
    // The last case left this source scripted to fail, so it gets an answer before the retry.
    world.forced->answerWith(shown.snapshot);
    controller.runSnackAction();
    world.drain();
    EXPECT_EQ(world.forced->accountKeys.size(), refreshes + 1);
}

TEST_F(HomeControllerTest, AFailedBackgroundFetchAfterACacheHitOffersARetry)
{
    // The cache supplies content, so the failed fetch is reported as a snack over it. startWith()
    // would clear that very snack.
    world.cached->answerWith(catalogue(2));
    world.fetch->failWith(QStringLiteral("error_network_connection"));
    world.start();
    world.drain();
    ASSERT_EQ(world.snacks.size(), 1U);
    EXPECT_EQ(world.snacks[0].key, QStringLiteral("home_refresh_failed"));
    EXPECT_EQ(world.snacks[0].action, QStringLiteral("button_retry"));
    EXPECT_EQ(world.snacks[0].durationMs, 8000);
}

TEST_F(HomeControllerTest, TheLineNoticeFollowsTheTimeLeft)
{
    // The cases sit on the edges of the ranges: 86400 seconds already counts as tomorrow, 7 days
    // still gives a notice and 8 days gives none. The manual clock stands still, so these times
    // stay exact.
    const struct {
        const char* name;
        std::int64_t secondsLeft;
        QString key;
        QVariantMap arguments;
    } cases[] = {
        {"later today", 3600, QStringLiteral("home_line_expires_today"), {}},
        {"in exactly 1 day", 86400, QStringLiteral("home_line_expires_tomorrow"), {}},
        {"in 7 days", 7 * 86400, QStringLiteral("home_line_expires_in"), {{QStringLiteral("days"), QStringLiteral("7")}}},
        {"in 8 days", 8 * 86400, QString(), {}},
        {"2 days ago", -2 * 86400, QStringLiteral("home_line_expired"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record of notices shown lives in the world's key store, and a shared world would
        // silence the cases after the first.
        HomeWorld fresh;
        fresh.lines->secondsLeft.insert(fresh.accounts->accounts.front().endpoint().accountKey(), c.secondsLeft);
        fresh.cached->answerWith(catalogue(1));
        fresh.fetch->answerWith(catalogue(1));
        fresh.start();
        fresh.drain();
        // The empty key marks the case without a notice, where there is no snack to index.
        if (c.key.isEmpty()) {
            EXPECT_TRUE(fresh.snacks.empty());
            continue;
        }
        ASSERT_EQ(fresh.snacks.size(), 1U);
        EXPECT_EQ(fresh.snacks[0].key, c.key);
        EXPECT_EQ(fresh.snacks[0].arguments, c.arguments);
        EXPECT_EQ(fresh.snacks[0].durationMs, 10000);
    }
}

TEST_F(HomeControllerTest, TheLineNoticeIsShownOnceADayPerAccount)
{
    const QString first = world.accounts->accounts.front().endpoint().accountKey();
    // Three days is near enough for a notice. It appears during the start and startWith() clears
    // it, so a snack seen later would be a repeat.
    world.lines->expireInDays(first, 3);
    HomeController& controller = startWith(catalogue(1));
    ASSERT_EQ(world.lines->asked.size(), 1);

    // A successful refresh asks the panel again (forced), but today's
    // notice was shown already.
    world.forced->answerWith(catalogue(1));
    controller.refreshCatalogNow();
    world.drain();
    EXPECT_EQ(world.lines->asked.size(), 2) << "forced past the ten-minute reuse";
    // Exactly one snack means the refresh report alone; a repeated line notice would make it two.
    ASSERT_EQ(world.snacks.size(), 1U);
    EXPECT_EQ(world.snacks[0].key, QStringLiteral("home_refresh_up_to_date"));

    // Another account loaded on the same home screen shows its own notice.
    const ProviderAccount other = account(QStringLiteral("acc-2"), QStringLiteral("other"));
    // Swaps the account under the running controller, so the same memory of today's notices meets
    // a different account key.
    world.accounts->accounts = {other};
    world.lines->expireInDays(other.endpoint().accountKey(), 2);
    world.snacks.clear();
    runTask(world.content->load());
    world.drain();
    ASSERT_EQ(world.snacks.size(), 1U);
    EXPECT_EQ(world.snacks[0].key, QStringLiteral("home_line_expires_in"));
    EXPECT_EQ(world.snacks[0].arguments.value(QStringLiteral("days")), QStringLiteral("2"));
}

TEST_F(HomeControllerTest, TheSelectedTabStaysOneTheCatalogueShows)
{
    // Tabs count from 0: movies, series, TV channels, settings. An empty movies tab gives way to
    // series, or to TV channels if there are no series either; an empty series tab falls back to
    // movies.
    const struct {
        const char* name;
        int selected;
        CatalogSnapshot snapshot;
        int expected;
    } cases[] = {
        {"movies, none to show, series there", 0, catalogue(0, 2), 1},
        {"movies, none to show, no series", 0, catalogue(0, 0), 2},
        {"series without series", 1, catalogue(3, 0), 0},
        {"TV channels", 2, catalogue(0, 0), 2},
        {"settings", 3, catalogue(0, 0), 3},
        {"movies there", 0, catalogue(3, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visibleTabIndex(c.selected, c.snapshot), c.expected);
    }
    EXPECT_EQ(visibleTabIndex(1, std::nullopt), 1) << "every tab without a snapshot";

    HomeController& controller = startWith(catalogue(0, 2));
    EXPECT_EQ(controller.selectedTab(), 1) << "a snapshot without movies moves off the movies tab";
    // The same rule holds for a direct selection: with no movies, asking for tab 0 leaves series
    // selected.
    controller.selectTab(0);
    EXPECT_EQ(controller.selectedTab(), 1);
    controller.selectTab(3);
    EXPECT_EQ(controller.selectedTab(), 3);
}

TEST_F(HomeControllerTest, ComingBackReloadsTheListsAtMostEvery30Seconds)
{
    startWith(catalogue(1));
    // Counts afresh on each call the recorded favourites table calls whose text contains "load".
    const auto loads = [this] { return world.sources.world.favoritesTable->calls.filter(QStringLiteral("load")).size(); };
    const qsizetype atStart = loads();
    EXPECT_GE(atStart, 1) << "the lists are loaded when the home page starts";

    world.clock->advance(std::chrono::seconds(10));
    world.lifecycle->setApplicationState(Qt::ApplicationActive);
    world.drain();
    EXPECT_EQ(loads(), atStart);

    // 10 and 21 make 31 seconds since the first load. The return at 10 seconds must not restart
    // the wait, or only 21 would have passed and nothing would load.
    world.clock->advance(std::chrono::seconds(21));
    world.lifecycle->setApplicationState(Qt::ApplicationActive);
    world.drain();
    EXPECT_EQ(loads(), atStart + 1);
    // No time has passed since the reload, so this return comes too early again.
    world.lifecycle->setApplicationState(Qt::ApplicationActive);
    world.drain();
    EXPECT_EQ(loads(), atStart + 1);
}

TEST_F(HomeControllerTest, TheOpenersWaitForContentAndCarryTheSnapshot)
{
    // Closed before the start, so the cached load waits at the gate and the page is up without
    // content.
    world.cached->gate.closed = true;
    HomeController& controller = world.start();
    controller.openFavorites();
    controller.openSearch();
    EXPECT_EQ(world.navigation->routeNames(), QStringList{QStringLiteral("home")}) << "nothing to open before the content is loaded";

    world.cached->answerWith(catalogue(3));
    world.fetch->answerWith(catalogue(3));
    world.cached->gate.open();
    world.drain();
    // Picks a tab other than the first, so the search parameters prove that the current selection
    // was passed on.
    controller.selectTab(2);
    controller.openSearch();
    ASSERT_EQ(world.navigation->topRoute(), QStringLiteral("search"));
    const auto search = world.navigation->topPage()->params().value<SearchPageParams>();
    EXPECT_EQ(search.initialTabIndex, 2);
    EXPECT_EQ(search.snapshot.movies.size(), 3);
    world.navigation->popRouteIfPossible();
    // The navigator runs on this clock and scheduler, so time has to be moved by hand between a
    // pop and the next opener.
    world.clock->advance(std::chrono::seconds(1));
    world.scheduler->advance(std::chrono::seconds(1));

    controller.openFavorites();
    ASSERT_EQ(world.navigation->topRoute(), QStringLiteral("favorites"));
    EXPECT_EQ(world.navigation->topPage()->params().value<FavoritesPageParams>().snapshot.movies.size(), 3);
    world.navigation->popRouteIfPossible();
    world.scheduler->advance(std::chrono::seconds(1));

    // Ids equal positions in this catalogue, so movies[1] must arrive with streamId "1".
    controller.openContentDetail(world.content->loadedState()->snapshot.movies[1], QStringLiteral("movie"));
    ASSERT_EQ(world.navigation->topRoute(), QStringLiteral("content-detail"));
    const auto detail = world.navigation->topPage()->params().value<ContentDetailParams>();
    EXPECT_EQ(detail.contentType, QStringLiteral("movie"));
    EXPECT_EQ(std::get<Movie>(detail.item).streamId, QStringLiteral("1"));
    EXPECT_TRUE(detail.related.isEmpty());
    ASSERT_TRUE(detail.snapshot.has_value());
    EXPECT_EQ(detail.snapshot->movies.size(), 3);
}

TEST_F(HomeControllerTest, TheErrorViewsRetryResetsACorruptKeyBeforeLoading)
{
    world.accounts->failure = SecureStorageFailure(SecureStorageFailureReason::corruptKey);
    HomeController& controller = world.start();
    world.drain();
    ASSERT_TRUE(world.content->state().is<HomeContentError>());
    // Lifted before the retry, so that the load after the reset can read the accounts.
    world.accounts->failure.reset();
    world.cached->answerWith(catalogue(1));
    world.fetch->answerWith(catalogue(1));
    controller.retry();
    world.drain();
    EXPECT_EQ(world.accounts->resets, 1);
    EXPECT_NE(world.content->loadedState(), nullptr);
}

TEST_F(HomeControllerTest, LeavingThePageClosesTheContentAndDropsLateNotices)
{
    world.lines->expireInDays(world.accounts->accounts.front().endpoint().accountKey(), 2);
    // Holds the line request open past the page's end. The drain below still returns, as it waits
    // for the content's background work and not for this request.
    world.lines->gate.closed = true;
    world.cached->answerWith(catalogue(1));
    world.fetch->answerWith(catalogue(1));
    world.start();
    world.drain();
    ASSERT_EQ(world.lines->gate.waitingCount(), 1);

    world.page->dispose();
    EXPECT_TRUE(world.content->isClosed());
    // The held request now completes with an expiry two days off, which would give a notice if the
    // page were still there.
    world.lines->gate.open();
    world.drain();
    EXPECT_TRUE(world.snacks.empty()) << "the notice that arrived after the page went is dropped";
}

} // namespace
} // namespace tavelin

/*
 * Runs the search page's controller inside a page host but without a view, over a small fixed
 * catalogue. Each test calls start() first, which builds the controller and hands it to the host,
 * then edits the field and moves the manual scheduler on. Two delays follow an edit: results
 * arrive after 200 ms and a usage event after 1200 ms, while the query itself changes at once.
 * Opening a result is checked through the navigation stack and the recorded terms.
 */
#include "app/browse/search/search_controller.h"

#include "app/core/detached_task.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "tests/browse/browse_fixtures.h"
#include "tests/browse/search/recent_terms_fakes.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_analytics.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::channel;
using testing::movie;
using testing::namesOf;
using testing::series;

class SearchControllerTest : public ::testing::Test {
protected:
    SearchControllerTest()
    {
        // Both routes need to be known, since opening a result pushes content-detail. The URLs can
        // stay empty because the tests look at the route and its parameters, not at a view.
        navigation->registerRoutes({appRoute(QStringLiteral("search"), QUrl()), appRoute(QStringLiteral("content-detail"), QUrl())});
        CatalogSnapshot snapshot;
        // Ten movies can be found by "matrix", and the eleventh lies in a category that start()
        // hides. A count of 10 therefore proves that the filter works, and 11 would show it
        // missing.
        for (int i = 1; i <= 10; ++i) snapshot.movies.append(movie(QString::number(i), QStringLiteral("Matrix ") + QString::number(i)));
        snapshot.movies.append(movie(QStringLiteral("11"), QStringLiteral("Hidden Matrix"), QStringLiteral("secret")));
        snapshot.series = {series(QStringLiteral("s1"), QStringLiteral("The Matrix Files"))};
        // The two names share no search word used below, so a hit tells which of them was
        // searched.
        LiveStream shown = channel(QStringLiteral("c1"), QStringLiteral("cnn-hd-raw"));
        shown.displayName = QStringLiteral("CNN International");
        snapshot.liveStreams = {shown};
        params = SearchPageParams{2, snapshot};
    }

    // Builds the page from params as they are at this moment, so a test that wants other
    // parameters has to change them before the call.
    SearchController& start()
    {
        CategoryVisibilityLoaded hidden;
        hidden.hiddenKeys.insert(QStringLiteral("movie:secret"));
        auto made = std::make_unique<SearchController>(analytics, testing::recentOver(store), [hidden] { return CategoryVisibilityState(hidden); },
            scheduler, logger, navigation, dialogs);
        // The plain pointer is taken before the move, because afterwards the host owns the
        // controller.
        controller = made.get();
        page = std::make_unique<PageLifecycleHost>(QStringLiteral("search"), std::move(made), QVariant::fromValue(params), lifecycle, nullptr);
        page->start(nullptr);
        return *controller;
    }
    void after(Milliseconds time)
    {
        scheduler->advance(time);
        QCoreApplication::processEvents();
    }

    SearchPageParams params;
    std::shared_ptr<testing::RecentTermsStore> store = std::make_shared<testing::RecentTermsStore>();
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    // Scheduler and navigation are given the same clock, so both measure time from one source. The
    // clock must be declared before them.
    std::shared_ptr<testing::ManualScheduler> scheduler = std::make_shared<testing::ManualScheduler>(clock);
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<DialogService> dialogs = std::make_shared<DialogService>(nullptr);
    std::shared_ptr<NavigationService> navigation = std::make_shared<NavigationService>(logger, lifecycle, clock, scheduler);
    // Set by start() and not owned here; it is valid for as long as page keeps the controller.
    SearchController* controller = nullptr;
    // Declared last and so destroyed first, before the fixture releases the services the
    // controller was given.
    std::unique_ptr<PageLifecycleHost> page;
};

TEST_F(SearchControllerTest, ResultsFollowAPauseAndLeaveOutHiddenCategories)
{
    SearchController& search = start();
    search.setFieldText(QStringLiteral(" matrix "));
    // The query is trimmed and set immediately, while the results still wait for the pause and are
    // empty.
    EXPECT_EQ(search.query(), QStringLiteral("matrix")) << "the query follows at once";
    EXPECT_EQ(search.results().total(), 0);
    after(200ms);
    EXPECT_EQ(search.results().movies.size(), 10) << "the movie of a hidden category is never found";
    EXPECT_EQ(namesOf(search.results().series), QStringList{QStringLiteral("The Matrix Files")});

    search.setFieldText(QStringLiteral("   "));
    EXPECT_EQ(search.query(), QString());
    EXPECT_EQ(search.results().total(), 0) << "an empty query empties the results at once";

    // Channels are found by the name they are shown with.
    search.setFieldText(QStringLiteral("international"));
    after(200ms);
    EXPECT_EQ(search.results().channels.size(), 1);
    search.setFieldText(QStringLiteral("raw"));
    after(200ms);
    EXPECT_EQ(search.results().total(), 0);

    // The page was opened with tab 2, so channels come first. The kind of the given tab leads, and
    // the other two follow in the order movies, series, channels.
    EXPECT_EQ(search.sectionOrder(), (std::vector<SearchScope>{SearchScope::channels, SearchScope::movies, SearchScope::series}));
    EXPECT_EQ(searchSectionOrder(1), (std::vector<SearchScope>{SearchScope::series, SearchScope::movies, SearchScope::channels}));
    EXPECT_EQ(searchSectionOrder(0), (std::vector<SearchScope>{SearchScope::movies, SearchScope::series, SearchScope::channels}));
}

TEST_F(SearchControllerTest, OneUsageEventPerPauseAndNeverTwiceForTheSameQuery)
{
    SearchController& search = start();
    search.setFieldText(QStringLiteral("m"));
    // 1500 ms is longer than the pause, yet the events are still empty further down: a single
    // letter is not reported.
    after(1500ms);
    search.setFieldText(QStringLiteral("mo"));
    after(1199ms);
    EXPECT_TRUE(analytics->events.isEmpty());
    // Completes the 1200 ms since "mo" exactly. The next edit comes afterwards, so "mo" and "mov"
    // each get their own event.
    after(1ms);
    search.setFieldText(QStringLiteral("mov"));
    after(1200ms);
    ASSERT_EQ(analytics->events.size(), 2);
    EXPECT_EQ(analytics->events[0].name, QStringLiteral("search"));
    // Comparing the whole parameter map also shows that the length of the query is sent and its
    // text is not.
    EXPECT_EQ(analytics->events[0].parameters, (AnalyticsParams{{QStringLiteral("query_length"), 2}}));
    EXPECT_EQ(analytics->events[1].parameters.value(QStringLiteral("query_length")), 3);

    search.setFieldText(QStringLiteral("MOV"));
    after(1200ms);
    EXPECT_EQ(analytics->events.size(), 2) << "the lower-cased query equals the last one logged";

    search.setFieldText(QStringLiteral("dune"));
    // Stops 200 ms before the event is due. The wait after dispose() passes that moment, so an
    // event left pending would be counted.
    after(1000ms);
    page->dispose();
    after(1000ms);
    EXPECT_EQ(analytics->events.size(), 2) << "closing the screen drops the pending event";
}

TEST_F(SearchControllerTest, OpeningAResultRecordsTheQueryAndCarriesTheSnapshot)
{
    SearchController& search = start();
    // Picking fills the field and records the term without a result being opened. The results
    // still need the 200 ms pause.
    search.pickRecentTerm(QStringLiteral("Matrix 3"));
    EXPECT_EQ(search.fieldText(), QStringLiteral("Matrix 3"));
    after(200ms);
    ASSERT_EQ(search.results().movies.size(), 1);
    EXPECT_EQ(store->stored.terms(), QStringList{QStringLiteral("Matrix 3")});

    search.setFieldText(QStringLiteral("files"));
    after(200ms);
    // Opening a result records the current query, which puts "files" ahead of "Matrix 3".
    search.openResult(search.results().series[0]);
    EXPECT_EQ(store->stored.terms().first(), QStringLiteral("files"));
    ASSERT_EQ(navigation->topRoute(), QStringLiteral("content-detail"));
    const auto detail = navigation->topPage()->params().value<ContentDetailParams>();
    EXPECT_EQ(detail.contentType, QStringLiteral("series"));
    ASSERT_TRUE(detail.snapshot.has_value());
    // The detail page receives the full snapshot: the 11 movies include the hidden one that the
    // search leaves out.
    EXPECT_EQ(detail.snapshot->movies.size(), 11);

    search.setScope(SearchScope::movies);
    EXPECT_EQ(search.scope(), SearchScope::movies);
}

} // namespace
} // namespace tavelin

/*
 * Tests what the tabs of the compact home offer and where their entries lead. The fixture starts a
 * ShellWorld on a given catalogue and connects HomeShellModel to its controller; the tabs taken
 * from the shell then give slides and continue-watching rows as variant maps. Watch progress is
 * fed in through the world's sources and must reach the tabs by itself. Opening an entry is judged
 * by the page on top of the navigation stack, so a test goes back before it opens the next one.
 */
#include "app/browse/hero/hero_items.h"
#include "app/browse/home/compact_home_tab.h"
#include "app/browse/home/home_shell_model.h"
#include "tests/browse/home/shell_fixture.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// An entry without a "title" adds an empty string, so the result is as long as the input.
QStringList titlesOf(const QVariantList& entries)
{
    QStringList titles;
    for (const QVariant& entry : entries) titles.append(entry.toMap().value(QStringLiteral("title")).toString());
    return titles;
}

// The shell is declared after the world and is therefore destroyed first, while the controller it
// was given still exists.
class CompactHomeTabTest : public ::testing::Test {
protected:
    // Cache and provider give the same snapshot, so the fetch brings no content that differs from
    // what was shown first. The answers have to be set before start, and drain lets the loading
    // finish before a test reads a tab.
    void startWith(const CatalogSnapshot& snapshot)
    {
        world.cached->answerWith(snapshot);
        world.fetch->answerWith(snapshot);
        world.start();
        shell.setController(world.controller);
        world.drain();
    }
    // The detail screen the last open pushed: its type and item id.
    std::pair<QString, QString> openedDetail() const
    {
        // An empty pair means that no detail screen is on top, so a failed open shows up as a
        // wrong type and id.
        if (world.navigation->topRoute() != QStringLiteral("content-detail")) return {};
        const auto params = world.navigation->topPage()->params().value<ContentDetailParams>();
        return {params.contentType, itemIdOf(params.item).value_or(QString())};
    }

    void goBack()
    {
        world.navigation->popRouteIfPossible();
        // The clock is moved on after the pop so that work scheduled within that second has run
        // before the next open.
        world.scheduler->advance(std::chrono::seconds(1));
    }

    testing::ShellWorld world;
    HomeShellModel shell;
};

// Expected slides are computed here with the same picker and day as the tab should use, then
// compared by title and order. Progress on one film must then replace the spotlight of the films
// tab and leave the series tab as it was.
TEST_F(CompactHomeTabTest, FilmsAndSeriesShowTheDaysSpotlightUntilSomethingIsBeingWatched)
{
    startWith(testing::generatedCatalogue(8, QStringLiteral("http://art.test")));
    CompactHomeTab* movies = shell.compactTab(0);
    CompactHomeTab* series = shell.compactTab(1);
    CompactHomeTab* live = shell.compactTab(2);
    ASSERT_TRUE(movies && series && live);
    EXPECT_EQ(shell.compactTab(0), movies) << "one per tab for the page";
    EXPECT_EQ(shell.compactTab(3), nullptr) << "settings has no content";

    // heroDayNumber wants microseconds, hence the factor 1000 on the millisecond clock.
    const std::int64_t today = heroDayNumber(QDateTime::currentMSecsSinceEpoch() * 1000);
    // Held by reference, because continueWatchingItems is read from it again further down, after
    // progress has arrived.
    const auto& movieState = world.controller->browsers().movies().state();
    // The catalogue generated with 0 is used for its categories alone; the films come from the
    // controller's state.
    const QList<HeroItem> expected = pickHeroItems(movieState.items, testing::generatedCatalogue(0).vodCategories, {}, today);
    ASSERT_EQ(expected.size(), 5);
    EXPECT_EQ(titlesOf(movies->heroSlides()), titlesOf(heroSlidesForView(expected))) << "the day's pick";
    EXPECT_EQ(series->heroSlides().size(), 5);
    EXPECT_TRUE(live->heroSlides().isEmpty()) << "channels have no spotlight";
    for (CompactHomeTab* tab : {movies, series, live}) {
        EXPECT_TRUE(tab->isLoaded());
        EXPECT_TRUE(tab->showsCategoryBar());
        EXPECT_TRUE(tab->continueWatching().isEmpty());
    }

    // Something being watched takes the spotlight's place.
    QSignalSpy changes(movies, &CompactHomeTab::changed);
    world.sources.showProgress({testing::progress(QStringLiteral("1003"), StreamType::movie, 300, 600)});
    EXPECT_GE(changes.size(), 1);
    EXPECT_TRUE(movies->heroSlides().isEmpty());
    ASSERT_EQ(movies->continueWatching().size(), 1);
    const QVariantMap watching = movies->continueWatching().first().toMap();
    EXPECT_EQ(watching.value(QStringLiteral("title")).toString(), movieState.continueWatchingItems[0].name);
    EXPECT_EQ(watching.value(QStringLiteral("imageUrl")).toString(), QStringLiteral("http://art.test/poster/3.png"));
    // 300 of 600 is half.
    EXPECT_DOUBLE_EQ(watching.value(QStringLiteral("progress")).toDouble(), 0.5);
    EXPECT_EQ(series->heroSlides().size(), 5) << "the series tab watches nothing yet";
}

// Opens one entry of each kind and checks both the type and the id that reach the detail screen.
TEST_F(CompactHomeTabTest, SlidesAndRowEntriesOpenTheirDetailScreenWithTheirType)
{
    const CatalogSnapshot catalogue = testing::generatedCatalogue(8, QStringLiteral("http://art.test"));
    startWith(catalogue);
    CompactHomeTab* movies = shell.compactTab(0);
    ASSERT_NE(movies, nullptr);
    // value(0) gives an empty string for an empty list, so a missing spotlight fails the name
    // comparison below instead of reading out of range.
    const QString firstSlide = titlesOf(movies->heroSlides()).value(0);
    movies->openHero(0);
    const auto [type, id] = openedDetail();
    EXPECT_EQ(type, QStringLiteral("movie"));
    // A slide is known here by its title and the detail screen by its item id, so the film is
    // looked up by id and the names are compared.
    const auto shown = std::find_if(catalogue.movies.begin(), catalogue.movies.end(), [&](const Movie& m) { return m.streamId == id; });
    ASSERT_NE(shown, catalogue.movies.end());
    EXPECT_EQ(shown->name, firstSlide);
    goBack();

    // Both progress entries go in at once, and each tab must keep only its own type. The series
    // entry has its own id "7" and belongs to series 5004; opening it must lead to the series. The
    // live entry has no total length.
    world.sources.showProgress({testing::progress(QStringLiteral("7"), StreamType::series, 100, 1000, QStringLiteral("5004")),
        testing::progress(QStringLiteral("9002"), StreamType::live, 10, std::nullopt)});
    CompactHomeTab* series = shell.compactTab(1);
    ASSERT_EQ(series->continueWatching().size(), 1);
    series->openContinueWatching(0);
    EXPECT_EQ(openedDetail(), std::make_pair(QStringLiteral("series"), QStringLiteral("5004")));
    goBack();

    CompactHomeTab* live = shell.compactTab(2);
    ASSERT_EQ(live->continueWatching().size(), 1);
    live->openContinueWatching(0);
    EXPECT_EQ(openedDetail(), std::make_pair(QStringLiteral("live"), QStringLiteral("9002")));

    // Out of range opens nothing.
    const int depth = world.navigation->depth();
    // The films tab had five slides at most, so 9 lies past the end; the call below tries the
    // other side with -1.
    movies->openHero(9);
    live->openContinueWatching(-1);
    EXPECT_EQ(world.navigation->depth(), depth);
}

} // namespace
} // namespace tavelin

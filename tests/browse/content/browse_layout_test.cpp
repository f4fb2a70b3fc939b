/*
 * Checks the layout rules of the browse page: the width of the side panel, the columns of a tile
 * grid, the progress on a poster and the tabs on show. The tests call free functions with small
 * tables or hand-built snapshots and compare the results, so they need no window or model. Many
 * inputs sit right beside a limit, so a moved limit or another way of rounding fails here.
 */
#include "app/browse/content/browse_layout.h"
#include "app/browse/home/desktop_tab.h"
#include "tests/browse/browse_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavelin {
namespace {

using testing::progress;

TEST(BrowseLayoutTest, TheRailIsASidePanelFrom900AndWiderFrom1280)
{
    // 899.5 must still get no panel: rounding the width to 900 before the comparison would give
    // 220.
    const struct {
        double width;
        int panel;
    } cases[] = {{0, 0}, {899, 0}, {899.5, 0}, {900, 220}, {1279, 220}, {1280, 280}, {2560, 280}};
    for (const auto& c : cases) EXPECT_EQ(sidePanelWidthFor(c.width), c.panel) << c.width;
}

TEST(BrowseLayoutTest, ColumnsFollowTheTileWidthOfEachBandAndNeverDropBelowTwo)
{
    const struct {
        const char* name;
        double width;
        int posters;
        int channels;
    } cases[] = {
        // 1280 px tab area: 1280 - 280 - 48 = 952, tile 165: round(968 / 181) = 5.
        {"movies at 1280", 952, 5, 5},
        {"960 px window, chip strip", 960 - 48, 5, 5},
        {"band edge below 700", 699, 4, 4},
        {"band edge at 700", 700, 4, 4},
        {"wide", 1600, 8, 7},
        {"very narrow", 120, 2, 2},
        {"nothing laid out yet", 0, 2, 2},
        {"negative", -10, 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(posterColumnsFor(c.width), c.posters) << c.name;
        EXPECT_EQ(channelColumnsFor(c.width), c.channels) << c.name;
    }
    // NaN fails every ordered comparison and has no defined conversion to int, so it must end at
    // the minimum of two without being converted.
    EXPECT_EQ(columnsFor(std::numeric_limits<double>::quiet_NaN(), 165), 2);
    // A half rounds up: rounding to even or cutting off the fraction would both give 2.
    EXPECT_EQ(columnsFor(274, 100), 3) << "(274 + 16) / 116 is exactly 2.5";
}

TEST(BrowseLayoutTest, APosterShowsProgressOnlyWhileStartedAndNotFinished)
{
    // 949 and 950 of 1000 lie on either side of the 95 % limit. A total that is absent or zero
    // gives no fraction to show, even though 600 has been played.
    const QHash<QString, WatchProgress> byId{
        {QStringLiteral("half"), progress(QStringLiteral("half"), StreamType::movie, 600, 1200)},
        {QStringLiteral("almost"), progress(QStringLiteral("almost"), StreamType::movie, 949, 1000)},
        {QStringLiteral("done"), progress(QStringLiteral("done"), StreamType::movie, 950, 1000)},
        {QStringLiteral("untimed"), progress(QStringLiteral("untimed"), StreamType::movie, 600, std::nullopt)},
        {QStringLiteral("zero"), progress(QStringLiteral("zero"), StreamType::movie, 600, 0)},
    };
    EXPECT_EQ(tileProgressOf(byId, QStringLiteral("half")), 0.5);
    // The fallback of -1 turns a missing value into a failed comparison.
    EXPECT_NEAR(tileProgressOf(byId, QStringLiteral("almost")).value_or(-1), 0.949, 1e-9);
    EXPECT_EQ(tileProgressOf(byId, QStringLiteral("done")), std::nullopt) << "95 % counts as watched";
    EXPECT_EQ(tileProgressOf(byId, QStringLiteral("untimed")), std::nullopt);
    EXPECT_EQ(tileProgressOf(byId, QStringLiteral("zero")), std::nullopt);
    EXPECT_EQ(tileProgressOf(byId, QStringLiteral("absent")), std::nullopt);
}

TEST(BrowseLayoutTest, VisibleTabsFollowWhatTheCatalogueHolds)
{
    CatalogSnapshot liveOnly;
    liveOnly.liveStreams.append(testing::channel(QStringLiteral("1"), QStringLiteral("News")));
    CatalogSnapshot moviesAndLive = liveOnly;
    moviesAndLive.movies.append(testing::movie(QStringLiteral("7"), QStringLiteral("Heat")));
    EXPECT_EQ(visibleTabs(std::nullopt), (QList<int>{0, 1, 2, 3})) << "before anything has loaded";
    EXPECT_EQ(visibleTabs(liveOnly), (QList<int>{2, 3})) << "TV channels and settings always";
    EXPECT_EQ(visibleTabs(moviesAndLive), (QList<int>{0, 2, 3}));
    // An index outside 0 to 3, whether too high or negative, falls back to the movies tab.
    EXPECT_EQ(desktopTabAt(7), DesktopTab::movies);
    EXPECT_EQ(desktopTabAt(-1), DesktopTab::movies);
}

} // namespace
} // namespace tavelin

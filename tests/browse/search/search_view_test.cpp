/*
 * Checks the functions that turn search results into what the search screen shows: which body
 * appears, which sections with which tiles, and which chips with which counts. The functions are
 * called as plain functions with hand-made results, so the tests need no view and no event loop.
 * resultsOf builds results of a chosen size for each kind, searchSections turns them into
 * sections, and scopesOf reduces those to their scopes when a test cares about their order alone.
 */
#include "app/browse/search/search_view.h"
#include "tests/browse/browse_fixtures.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::channel;
using testing::movie;
using testing::series;

// Ids and titles count up from 0 in each kind, so a film and a channel can share the id "0". A
// count of 0 gives an empty list for that kind, which the tests use to make a section disappear.
SearchResults resultsOf(int movies, int shows, int channels)
{
    QList<Movie> m;
    for (int i = 0; i < movies; ++i) m.append(movie(QString::number(i), QStringLiteral("Film %1").arg(i)));
    QList<Series> s;
    for (int i = 0; i < shows; ++i) s.append(series(QString::number(i), QStringLiteral("Show %1").arg(i)));
    QList<LiveStream> c;
    for (int i = 0; i < channels; ++i) c.append(channel(QString::number(i), QStringLiteral("Channel %1").arg(i)));
    return {ItemList<Movie>::of(m), ItemList<Series>::of(s), ItemList<LiveStream>::of(c)};
}

// Keeps the order of the sections, since that order is what the callers compare.
std::vector<SearchScope> scopesOf(const QList<SearchSectionView>& sections)
{
    std::vector<SearchScope> scopes;
    for (const SearchSectionView& section : sections) scopes.push_back(section.scope);
    return scopes;
}

TEST(SearchViewTest, TheBodyFollowsTheQueryTheResultsAndTheRecentTerms)
{
    struct Case {
        const char* name;
        QString query;
        SearchResults results;
        bool recent;
        SearchBody body;
    };
    // The third case has stored terms as well as a query: a typed query decides the body, and the
    // stored terms matter only while the query is empty.
    const Case cases[] = {
        {"nothing typed, nothing stored", {}, {}, false, SearchBody::start},
        {"nothing typed, terms stored", {}, {}, true, SearchBody::recent},
        {"a query without results", QStringLiteral("zzz"), {}, true, SearchBody::noResults},
        {"a query with results", QStringLiteral("film"), resultsOf(1, 0, 0), false, SearchBody::results},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchBodyOf(c.query, c.results, c.recent), c.body);
    }
}

TEST(SearchViewTest, ScopeAllShowsNineTilesASectionAndAWayToAllOfThem)
{
    // Ten films are one more than a section shows under the scope of all kinds, two series fit,
    // and no channels means no third section.
    const SearchResults results = resultsOf(10, 2, 0);
    const QList<SearchSectionView> all = searchSections(results, SearchScope::all, searchSectionOrder(0));
    ASSERT_EQ(scopesOf(all), (std::vector{SearchScope::movies, SearchScope::series})) << "no section without results";
    // The count stays the full 10 although the tiles stop at 9; that difference is what makes
    // showAll true.
    EXPECT_EQ(all[0].count, 10);
    EXPECT_EQ(all[0].tiles.size(), 9);
    EXPECT_TRUE(all[0].showAll);
    EXPECT_EQ(all[0].labelKey, QStringLiteral("nav_movies"));
    EXPECT_FALSE(all[1].showAll);
    EXPECT_EQ(all[1].tiles.size(), 2);

    // Choosing one kind lifts the limit of nine: all 10 films become tiles, the last with index 9,
    // and there is nothing further to show.
    const QList<SearchSectionView> movies = searchSections(results, SearchScope::movies, searchSectionOrder(0));
    ASSERT_EQ(scopesOf(movies), std::vector{SearchScope::movies});
    EXPECT_EQ(movies[0].tiles.size(), 10);
    EXPECT_FALSE(movies[0].showAll);
    EXPECT_EQ(movies[0].tiles.last().index, 9);

    EXPECT_TRUE(searchSections(resultsOf(0, 3, 0), SearchScope::movies, searchSectionOrder(0)).isEmpty())
        << "only series found and the movies chip chosen: nothing below the chips";
}

TEST(SearchViewTest, TheHomeTabsKindComesFirst)
{
    // One result of each kind keeps all three sections present, so only their order can differ.
    const SearchResults results = resultsOf(1, 1, 1);
    // Argument 2 moves the channels to the front and argument 1 the series; the remaining kinds
    // keep the order movies, series, channels.
    EXPECT_EQ(scopesOf(searchSections(results, SearchScope::all, searchSectionOrder(2))),
        (std::vector{SearchScope::channels, SearchScope::movies, SearchScope::series}));
    EXPECT_EQ(scopesOf(searchSections(results, SearchScope::all, searchSectionOrder(1))),
        (std::vector{SearchScope::series, SearchScope::movies, SearchScope::channels}));
}

TEST(SearchViewTest, ChipsCountWhatTheyCoverAndTilesShowTheirKind)
{
    const SearchResults results = resultsOf(4, 2, 1);
    const QList<SearchChip> chips = searchChips(results);
    ASSERT_EQ(chips.size(), 4);
    // The first chip sums the kinds: 4 + 2 + 1 = 7.
    EXPECT_EQ(chips[0], (SearchChip{SearchScope::all, QStringLiteral("search_scope_all"), 7}));
    EXPECT_EQ(chips[1].count, 4);
    EXPECT_EQ(chips[2].count, 2);
    EXPECT_EQ(chips[3], (SearchChip{SearchScope::channels, QStringLiteral("nav_tv"), 1}));

    // The display name differs from the name on purpose, so the expected tile shows which of the
    // two is used: the name.
    LiveStream named = channel(QStringLiteral("c9"), QStringLiteral("cnn-hd-raw"));
    named.displayName = QStringLiteral("CNN International");
    named.iconUrl = QStringLiteral("http://logo.example/cnn.png");
    Movie poster = movie(QStringLiteral("m1"), QStringLiteral("Heat"));
    poster.cover = QStringLiteral("http://img.example/heat.jpg");
    const SearchResults mixed{ItemList<Movie>::of({poster}), ItemList<Series>::of({series(QStringLiteral("s1"), QStringLiteral("Dark"))}),
        ItemList<LiveStream>::of({named})};
    const QList<SearchSectionView> sections = searchSections(mixed, SearchScope::all, searchSectionOrder(0));
    ASSERT_EQ(sections.size(), 3);
    // The film's tile takes its picture from the cover and has the flag before the index false;
    // the channel's tile takes the icon and has that flag true.
    EXPECT_EQ(sections[0].tiles[0], (SearchTile{QStringLiteral("Heat"), QStringLiteral("http://img.example/heat.jpg"), QStringLiteral("movie"), false, 0}));
    EXPECT_EQ(sections[1].tiles[0].kindIcon, QStringLiteral("tv"));
    EXPECT_EQ(sections[2].tiles[0], (SearchTile{QStringLiteral("cnn-hd-raw"), QStringLiteral("http://logo.example/cnn.png"), QStringLiteral("live_tv"), true, 0}))
        << "a channel's tile shows its name and its logo fitted in";
}

} // namespace
} // namespace tavelin

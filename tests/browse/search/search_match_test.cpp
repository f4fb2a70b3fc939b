/*
 * Checks how a title is compared with a query and how a list is filtered with it. matchSearchText
 * ranks a single hit, and filterBySearchText applies that ranking to a whole list after folding
 * titles and query to a common form. The folded titles are held in a FoldedTitleCache that the
 * caller passes in, and the last test pins down when they are computed and when they go away.
 */
#include "app/browse/search/search_match.h"

#include "tests/browse/browse_fixtures.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::movie;
using testing::namesOf;

// Ids count up from 1 in the order of the names, because the size is read before the movie is
// appended.
ItemList<Movie> moviesNamed(const QStringList& names)
{
    QList<Movie> movies;
    for (const QString& name : names) movies.append(movie(QString::number(movies.size() + 1), name));
    return ItemList<Movie>::of(movies);
}

const QString& nameOf(const Movie& movie) { return movie.name; }

TEST(SearchMatchTest, MatchesAreRankedPrefixThenWordStartThenInside)
{
    // The best occurrence decides, not the first: in "ego go" the hit at index 1 is inside a word,
    // but the one at index 4 starts a word. A dot ends a word, a digit does not. An empty query
    // matches nothing here, although the list filter answers a blank one with the full list.
    const struct {
        const char* title;
        const char* query;
        std::optional<SearchMatch> match;
    } cases[] = {
        {"abc", "ab", SearchMatch::prefix},
        {"the abyss", "ab", SearchMatch::wordStart},
        {"cab", "ab", SearchMatch::inside},
        {"xyz", "ab", std::nullopt},
        // The first occurrence is inside a word, the second starts one.
        {"ego go", "go", SearchMatch::wordStart},
        {"mr.ab", "ab", SearchMatch::wordStart},
        {"7ab", "ab", SearchMatch::inside},
        // A letter above 127 is part of the word before the occurrence.
        {"\u00f8ab", "ab", SearchMatch::inside},
        {"abc", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(matchSearchText(QString::fromUtf8(c.title), QString::fromUtf8(c.query)), c.match);
    }

    FoldedTitleCache cache;
    const ItemList<Movie> items = moviesNamed({"Cab", "Xyz", "The Abyss", "Abc", "Cabal", "Abba"});
    // The query is trimmed and its case ignored. "Abc" and "Abba" match as prefix, "The Abyss" at
    // a word start, "Cab" and "Cabal" inside; within a rank the order of the list is kept, and
    // "Xyz" drops out.
    EXPECT_EQ(namesOf(filterBySearchText(items, nameOf, QStringLiteral(" AB "), cache)), (QStringList{"Abc", "Abba", "The Abyss", "Cab", "Cabal"}));
}

TEST(SearchMatchTest, TitlesAndQueriesAreFoldedTheSameWay)
{
    FoldedTitleCache cache;
    const ItemList<Movie> items = moviesNamed({"Çay Saati", "İstanbul Hatırası", "Ørsted", "Η ΟΔΟΣ ΤΟΥ ΝΕΡΟΥ", "Straße der Sehnsucht"});
    EXPECT_EQ(namesOf(filterBySearchText(items, nameOf, QStringLiteral("cay"), cache)), QStringList{"Çay Saati"});
    // A final sigma as typed finds the word a panel wrote in capitals.
    EXPECT_EQ(namesOf(filterBySearchText(items, nameOf, QStringLiteral("οδος"), cache)), QStringList{"Η ΟΔΟΣ ΤΟΥ ΝΕΡΟΥ"});
    EXPECT_EQ(namesOf(filterBySearchText(items, nameOf, QStringLiteral("strasse"), cache)), QStringList{"Straße der Sehnsucht"});
    EXPECT_EQ(namesOf(filterBySearchText(items, nameOf, QStringLiteral("istanbul"), cache)), QStringList{"İstanbul Hatırası"});
    EXPECT_EQ(namesOf(filterBySearchText(items, nameOf, QStringLiteral("HATIRA"), cache)), QStringList{"İstanbul Hatırası"});
    EXPECT_TRUE(filterBySearchText(items, nameOf, QStringLiteral("orsted"), cache).isEmpty()) << "ø is not folded";
}

TEST(SearchMatchTest, ABlankQueryGivesTheSameListAndTitlesAreFoldedOncePerList)
{
    FoldedTitleCache cache;
    int folded = 0;
    // The written return type keeps this a reference; without it the lambda would return a copy of
    // the name.
    const auto countingName = [&folded](const Movie& movie) -> const QString& {
        ++folded;
        return movie.name;
    };
    const ItemList<Movie> items = moviesNamed({"Alpha", "Beta"});
    // isSameList asks for the very list that was passed in, not an equal copy. The counter staying
    // at 0 shows that no title was even read.
    EXPECT_TRUE(filterBySearchText(items, countingName, QStringLiteral("   "), cache).isSameList(items));
    EXPECT_EQ(folded, 0);

    filterBySearchText(items, countingName, QStringLiteral("a"), cache);
    filterBySearchText(items, countingName, QStringLiteral("al"), cache);
    // Two searches over two titles read each name once; without the cache the counter would be at
    // 4.
    EXPECT_EQ(folded, 2) << "folded on the first search only";
    EXPECT_EQ(cache.size(), 1);
    {
        // The inner block limits the life of this list, so that the cache can be seen to shrink
        // from 2 entries to 1 when it ends.
        const ItemList<Movie> other = moviesNamed({"Gamma"});
        filterBySearchText(other, countingName, QStringLiteral("g"), cache);
        EXPECT_EQ(cache.size(), 2);
    }
    EXPECT_EQ(cache.size(), 1) << "a list's titles go with the list";
}

} // namespace
} // namespace tavelin

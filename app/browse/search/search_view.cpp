/*
 * Turns search results into the plain values the search screen draws: which body to show, the
 * scope chips and the sections with their tiles. Chips and sections both take their numbers from
 * countOf, so a chip and its section agree. A section's tiles come from tilesOf, which picks the
 * tileOf overload by record type. No state is kept here, so the output depends on the arguments
 * alone.
 */
#include "app/browse/search/search_view.h"

#include "app/core/message_key.h"

namespace tavelin {
namespace {

SearchTile tileOf(const Movie& movie, qsizetype index)
{
    return {movie.name, movie.cover, QStringLiteral("movie"), false, index};
}

SearchTile tileOf(const Series& series, qsizetype index)
{
    return {series.name, series.cover, QStringLiteral("tv"), false, index};
}

// A channel without an icon gets an empty artwork text, which leaves the kind icon to show.
SearchTile tileOf(const LiveStream& channel, qsizetype index)
{
    return {channel.name, channel.iconUrl.value_or(QString()), QStringLiteral("live_tv"), true, index};
}

qsizetype countOf(const SearchResults& results, SearchScope scope)
{
    switch (scope) {
    case SearchScope::all: return results.total();
    case SearchScope::movies: return results.movies.size();
    case SearchScope::series: return results.series.size();
    case SearchScope::channels: return results.channels.size();
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

// Tiles are cut from the front of the list, so the loop index is also the place in the full list.
template <class T>
QList<SearchTile> tilesOf(const ItemList<T>& items, qsizetype limit)
{
    QList<SearchTile> tiles;
    for (qsizetype i = 0; i < items.size() && i < limit; ++i) tiles.append(tileOf(items[i], i));
    return tiles;
}

} // namespace

// An empty query is decided first, so results left from an earlier query cannot show under it.
SearchBody searchBodyOf(const QString& query, const SearchResults& results, bool hasRecentTerms)
{
    if (query.isEmpty()) return hasRecentTerms ? SearchBody::recent : SearchBody::start;
    return results.total() == 0 ? SearchBody::noResults : SearchBody::results;
}

QList<SearchChip> searchChips(const SearchResults& results)
{
    return {
        {SearchScope::all, messageKey(u"search_scope_all"), countOf(results, SearchScope::all)},
        {SearchScope::movies, messageKey(u"nav_movies"), countOf(results, SearchScope::movies)},
        {SearchScope::series, messageKey(u"nav_series"), countOf(results, SearchScope::series)},
        {SearchScope::channels, messageKey(u"nav_tv"), countOf(results, SearchScope::channels)},
    };
}

// With 12 movies, the scope "all" gives 9 tiles, a count of 12 and showAll set; the scope "movies"
// gives all 12 tiles and no button. With exactly 9 movies nothing is cut, so showAll stays false.
QList<SearchSectionView> searchSections(const SearchResults& results, SearchScope scope, const std::vector<SearchScope>& order)
{
    const bool all = scope == SearchScope::all;
    const qsizetype limit = all ? kSearchTilesInAll : std::numeric_limits<qsizetype>::max();
    QList<SearchSectionView> sections;
    for (const SearchScope kind : order) {
        const qsizetype count = countOf(results, kind);
        if (count == 0 || (!all && scope != kind)) continue;
        SearchSectionView section{kind, sectionLabelKey(kind), count, all && count > kSearchTilesInAll, {}};
        if (kind == SearchScope::movies) section.tiles = tilesOf(results.movies, limit);
        if (kind == SearchScope::series) section.tiles = tilesOf(results.series, limit);
        if (kind == SearchScope::channels) section.tiles = tilesOf(results.channels, limit);
        sections.append(section);
    }
    return sections;
}

} // namespace tavelin

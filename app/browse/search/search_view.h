#pragma once

#include "app/browse/search/search_index.h"

#include <QList>
#include <QString>

#include <vector>

namespace tavelin {

// What the search screen's body shows.
enum class SearchBody { start, recent, noResults, results };

SearchBody searchBodyOf(const QString& query, const SearchResults& results, bool hasRecentTerms);

// One result tile: the title, the artwork (a logo for channels, fitted in)
// and the kind's icon shown without artwork.
struct SearchTile {
    QString title;
    QString artworkUrl;
    QString kindIcon;
    bool logo = false;
    // The result's place in its section's full list.
    qsizetype index = 0;

    bool operator==(const SearchTile&) const = default;
};

struct SearchChip {
    SearchScope scope;
    QString labelKey;
    qsizetype count = 0;

    bool operator==(const SearchChip&) const = default;
};

struct SearchSectionView {
    SearchScope scope;
    QString labelKey;
    qsizetype count = 0;
    // More results than the scope "all" shows: a button opens the section.
    bool showAll = false;
    QList<SearchTile> tiles;

    bool operator==(const SearchSectionView&) const = default;
};

// The scope "all" shows this many tiles of a section.
inline constexpr qsizetype kSearchTilesInAll = 9;

// The four chips in order, each with the number of results it covers.
QList<SearchChip> searchChips(const SearchResults& results);
// The sections in `order` that have results and that the scope shows.
QList<SearchSectionView> searchSections(const SearchResults& results, SearchScope scope, const std::vector<SearchScope>& order);

} // namespace tavelin

#pragma once

#include "app/browse/content/item_list.h"
#include "app/browse/search/search_match.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/content/records/catalog_snapshot.h"

#include <QString>

#include <vector>

namespace tavelin {

// The parts of the full-screen search, in chip order.
enum class SearchScope { all, movies, series, channels };

struct SearchResults {
    ItemList<Movie> movies;
    ItemList<Series> series;
    ItemList<LiveStream> channels;

    qsizetype total() const { return movies.size() + series.size() + channels.size(); }
    bool operator==(const SearchResults&) const = default;
};

// A whole catalogue with every title folded once, for the search screen.
// Items of hidden categories are left out when it is built; later changes
// of the visibility or the catalogue do not reach it.
class SearchIndex {
public:
    static SearchIndex build(const CatalogSnapshot& snapshot, const CategoryVisibilityState& visibility);

    // Ranked results per kind; a blank query gives none.
    SearchResults search(const QString& query) const;

    qsizetype movieCount() const { return movies_.size(); }
    qsizetype seriesCount() const { return series_.size(); }
    qsizetype channelCount() const { return channels_.size(); }

private:
    template <class T>
    struct Entries {
        ItemList<T> items;
        std::vector<QString> foldedTitles;
        qsizetype size() const { return items.size(); }
    };
    template <class T>
    static ItemList<T> searchIn(const Entries<T>& entries, const QString& foldedQuery);

    Entries<Movie> movies_;
    Entries<Series> series_;
    Entries<LiveStream> channels_;
};

// The kind of the home tab first (0 movies, 1 series, else channels), then
// the other two in the order movies, series, channels.
std::vector<SearchScope> searchSectionOrder(int initialTabIndex);
// "nav_movies", "nav_series" or "nav_tv".
QString sectionLabelKey(SearchScope scope);

} // namespace tavelin

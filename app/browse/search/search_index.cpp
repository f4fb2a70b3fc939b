/*
 * Builds a searchable copy of a catalogue's visible items and ranks them against a query. build()
 * folds each kept title once, so search() has to fold just the query before comparing. Each kind
 * is searched separately, and matches are grouped by how well they fit. The free functions below
 * give the order and the label keys of the sections.
 */
#include "app/browse/search/search_index.h"

#include "app/core/message_key.h"

namespace tavelin {

SearchIndex SearchIndex::build(const CatalogSnapshot& snapshot, const CategoryVisibilityState& visibility)
{
    SearchIndex index;
    const auto fill = [&visibility](auto& entries, const auto& source, StreamType type, auto titleOf) {
        using T = typename std::decay_t<decltype(source)>::value_type;
        const ItemList<T> all = ItemList<T>::of(source);
        std::vector<const T*> kept;
        for (const T* item : all) {
            if (!visibility.isVisible(type, item->categoryId)) continue;
            // The item and its folded title are added together, after the visibility check, so
            // both lists keep the same positions. searchIn() relies on that to get from a title to
            // its item.
            kept.push_back(item);
            entries.foldedTitles.push_back(foldSearchText(titleOf(*item)));
        }
        entries.items = all.derive(std::move(kept));
    };
    fill(index.movies_, snapshot.movies, StreamType::movie, [](const Movie& movie) -> const QString& { return movie.name; });
    fill(index.series_, snapshot.series, StreamType::series, [](const Series& series) -> const QString& { return series.name; });
    // Channels are found by the name they are shown with; only their
    // primary category decides whether they are hidden.
    fill(index.channels_, snapshot.liveStreams, StreamType::live, [](const LiveStream& channel) -> const QString& {
        // A missing or empty display name falls back to the plain name, so such a channel can
        // still be found.
        return channel.displayName && !channel.displayName->isEmpty() ? *channel.displayName : channel.name;
    });
    return index;
}

template <class T>
ItemList<T> SearchIndex::searchIn(const Entries<T>& entries, const QString& foldedQuery)
{
    std::vector<const T*> buckets[3];
    const auto& pointers = entries.items.pointers();
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        // The numeric value of the match picks the bucket, so SearchMatch must stay within 0 to 2,
        // best match first. Items within a bucket keep their catalogue order.
        if (const auto match = matchSearchText(entries.foldedTitles[i], foldedQuery)) buckets[static_cast<int>(*match)].push_back(pointers[i]);
    }
    std::vector<const T*> ranked = std::move(buckets[0]);
    ranked.insert(ranked.end(), buckets[1].begin(), buckets[1].end());
    ranked.insert(ranked.end(), buckets[2].begin(), buckets[2].end());
    return entries.items.derive(std::move(ranked));
}

SearchResults SearchIndex::search(const QString& query) const
{
    const QString foldedQuery = foldSearchText(query.trimmed());
    // Tested after folding, so a query of which nothing is left also gives no results.
    if (foldedQuery.isEmpty()) return SearchResults();
    return SearchResults{searchIn(movies_, foldedQuery), searchIn(series_, foldedQuery), searchIn(channels_, foldedQuery)};
}

std::vector<SearchScope> searchSectionOrder(int initialTabIndex)
{
    // Any index other than 0 or 1 counts as channels. Index 1 gives series, movies, channels.
    const SearchScope first = initialTabIndex == 0 ? SearchScope::movies : initialTabIndex == 1 ? SearchScope::series : SearchScope::channels;
    std::vector<SearchScope> order{first};
    for (const SearchScope scope : {SearchScope::movies, SearchScope::series, SearchScope::channels}) {
        if (scope != first) order.push_back(scope);
    }
    return order;
}

QString sectionLabelKey(SearchScope scope)
{
    switch (scope) {
    case SearchScope::movies: return messageKey(u"nav_movies");
    case SearchScope::series: return messageKey(u"nav_series");
    case SearchScope::channels:
    // The combined scope has no label of its own here and shares the channels' key.
    case SearchScope::all: break;
    }
    return messageKey(u"nav_tv");
}

} // namespace tavelin

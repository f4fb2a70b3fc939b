#pragma once

#include "app/browse/content/fold_search_text.h"
#include "app/browse/content/item_list.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// How well a title matches: the query starts the title, starts a later word
// of it, or only occurs inside a word. Results are listed in this order.
enum class SearchMatch { prefix, wordStart, inside };

// Both texts already folded. A code unit above 127 counts as part of a word,
// so an occurrence right after a non-ASCII letter is an inside match.
std::optional<SearchMatch> matchSearchText(QStringView foldedTitle, QStringView foldedQuery);

// The folded titles of item lists, by list object: each list is folded once,
// on its first search, and forgotten when the list is gone.
class FoldedTitleCache {
public:
    using Titles = std::vector<QString>;

    // The titles of the list, folding them on the first call for it.
    template <class T, class TitleOf>
    std::shared_ptr<const Titles> titlesOf(const ItemList<T>& items, TitleOf titleOf)
    {
        if (auto found = find(items.identityKey())) return found;
        auto titles = std::make_shared<Titles>();
        titles->reserve(static_cast<std::size_t>(items.size()));
        for (const T* item : items) titles->push_back(foldSearchText(titleOf(*item)));
        store(items.identity(), items.identityKey(), titles);
        return titles;
    }

    // Lists currently held, for tests.
    int size();
    // The cache of the UI thread, shared by every search view.
    static FoldedTitleCache& shared();

private:
    struct Entry {
        std::weak_ptr<const void> list;
        const void* key = nullptr;
        std::shared_ptr<const Titles> titles;
    };
    std::shared_ptr<const Titles> find(const void* key);
    void store(std::weak_ptr<const void> list, const void* key, std::shared_ptr<const Titles> titles);
    void dropExpired();

    std::vector<Entry> entries_;
};

// The items whose title matches the trimmed, folded query: prefix matches,
// then word starts, then inside matches, each group in the order of `items`
// (the user's sort order). A blank query gives `items` itself.
template <class T, class TitleOf>
ItemList<T> filterBySearchText(const ItemList<T>& items, TitleOf titleOf, const QString& query, FoldedTitleCache& cache = FoldedTitleCache::shared())
{
    const QString foldedQuery = foldSearchText(query.trimmed());
    if (foldedQuery.isEmpty()) return items;
    const auto titles = cache.titlesOf(items, titleOf);
    std::vector<const T*> buckets[3];
    const auto& pointers = items.pointers();
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        if (const auto match = matchSearchText((*titles)[i], foldedQuery)) buckets[static_cast<int>(*match)].push_back(pointers[i]);
    }
    std::vector<const T*> result = std::move(buckets[0]);
    result.insert(result.end(), buckets[1].begin(), buckets[1].end());
    result.insert(result.end(), buckets[2].begin(), buckets[2].end());
    return items.derive(std::move(result));
}

} // namespace tavelin

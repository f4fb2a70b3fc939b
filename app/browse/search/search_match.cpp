/*
 * Grades how a folded query occurs in a folded title, and caches folded titles by the address of
 * their list. The cache holds lists weakly, so it does not keep them alive, and both find() and
 * size() drop dead entries first.
 */
#include "app/browse/search/search_match.h"

namespace tavelin {

std::optional<SearchMatch> matchSearchText(QStringView foldedTitle, QStringView foldedQuery)
{
    if (foldedQuery.isEmpty()) return std::nullopt;
    qsizetype index = foldedTitle.indexOf(foldedQuery);
    if (index < 0) return std::nullopt;
    if (index == 0) return SearchMatch::prefix;
    while (index >= 0) {
        // A match at 0 has already returned and later ones lie further on, so index - 1 is always
        // valid.
        const char16_t before = foldedTitle[index - 1].unicode();
        // Units above 127 count as letters, so an accented letter before the match does not start
        // a word. For "man" in "batman man", the match at 3 follows a "t", but the one at 7
        // follows a space and gives wordStart.
        const bool wordUnit = before > 127 || (before >= u'0' && before <= u'9') || (before >= u'a' && before <= u'z');
        if (!wordUnit) return SearchMatch::wordStart;
        index = foldedTitle.indexOf(foldedQuery, index + 1);
    }
    return SearchMatch::inside;
}

FoldedTitleCache& FoldedTitleCache::shared()
{
    static FoldedTitleCache cache;
    return cache;
}

int FoldedTitleCache::size()
{
    dropExpired();
    return static_cast<int>(entries_.size());
}

std::shared_ptr<const FoldedTitleCache::Titles> FoldedTitleCache::find(const void* key)
{
    dropExpired();
    for (const Entry& entry : entries_) {
        if (entry.key == key) return entry.titles;
    }
    return nullptr;
}

void FoldedTitleCache::store(std::weak_ptr<const void> list, const void* key, std::shared_ptr<const Titles> titles)
{
    entries_.push_back(Entry{std::move(list), key, std::move(titles)});
}

void FoldedTitleCache::dropExpired()
{
    // A dead list's address may be reused by a new one, so expired entries go
    // before any lookup by address.
    std::erase_if(entries_, [](const Entry& entry) { return entry.list.expired(); });
}

} // namespace tavelin

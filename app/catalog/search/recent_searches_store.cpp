/*
 * Reads the stored terms, falling back to an empty record, and builds removal on that same read.
 */
#include "app/catalog/search/recent_searches_store.h"

#include "platform/boxes/box_errors.h"

namespace tavelin {

QCoro::Task<RecentSearches> RecentSearchesStore::current()
{
    // Opening first lets box failures pass up unchanged.
    co_await box();
    QString unreadable;
    try {
        const std::optional<RecentSearches> stored = co_await read();
        co_return stored.value_or(RecentSearches());
    } catch (const BoxError&) {
        // Must stay ahead of the general handler: a box failure taken for a bad record would give
        // an empty list, which the next write could store over the real terms.
        throw;
    } catch (const std::exception& error) {
        unreadable = describeException(error);
    }
    logger().logError<RecentSearchesStore>(QStringLiteral("Recent searches record unreadable, starting afresh: ") + unreadable);
    co_return RecentSearches();
}

QCoro::Task<RecentSearches> RecentSearchesStore::remove(QString term)
{
    const RecentSearches updated = (co_await current()).without(term);
    co_await write(updated);
    co_return updated;
}

} // namespace tavelin

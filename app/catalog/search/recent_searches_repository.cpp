/*
 * Runs each operation on the store and turns its outcome into a Result, so exceptions caught here
 * do not reach the awaiting caller. A successful answer carries the full list of terms as it
 * stands after the operation.
 */
#include "app/catalog/search/recent_searches_repository.h"

namespace tavelin {

RecentSearchesRepository::RecentSearchesRepository(std::shared_ptr<RecentSearchesStore> store, std::shared_ptr<AppLogger> logger)
    : store_(std::move(store)), logger_(std::move(logger)) {}

Result<QStringList> RecentSearchesRepository::failed(const QString& operation, const QString& error) const
{
    // The error's details go to the log alone; the caller gets just the name of the operation that
    // failed.
    logger_->logError<RecentSearchesRepository>(QStringLiteral("Recent searches ") + operation + QStringLiteral(" failed: ") + error);
    return Result<QStringList>::failure(QStringLiteral("Recent searches ") + operation + QStringLiteral(" failed"));
}

QCoro::Task<Result<QStringList>> RecentSearchesRepository::read()
{
    try {
        co_return Result<QStringList>::success((co_await store_->current()).terms());
    } catch (const std::exception& error) {
        co_return failed(QStringLiteral("read"), describeException(error));
    }
}

QCoro::Task<Result<QStringList>> RecentSearchesRepository::record(QString term)
{
    try {
        // Success is answered after the write has finished; if the write throws, the caller gets a
        // failure, not the updated list.
        const RecentSearches updated = (co_await store_->current()).withTerm(term);
        co_await store_->write(updated);
        co_return Result<QStringList>::success(updated.terms());
    } catch (const std::exception& error) {
        co_return failed(QStringLiteral("record"), describeException(error));
    }
}

QCoro::Task<Result<QStringList>> RecentSearchesRepository::clear()
{
    try {
        // Writes an empty record without reading the stored one first.
        co_await store_->write(RecentSearches());
        co_return Result<QStringList>::success(QStringList());
    } catch (const std::exception& error) {
        co_return failed(QStringLiteral("clear"), describeException(error));
    }
}

} // namespace tavelin

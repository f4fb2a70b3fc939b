/*
 * Passes each request on to the shared repository.
 */
#include "app/catalog/search/recent_searches_use_cases.h"

namespace tavelin {

QCoro::Task<Result<QStringList>> GetRecentSearches::execute(std::optional<NoParams>)
{
    co_return co_await repository_->read();
}

QCoro::Task<Result<QStringList>> RecordRecentSearch::execute(std::optional<QString> term)
{
    // Checking for a blank term here spares the write that record would make with an unchanged
    // list.
    if (term && !term->trimmed().isEmpty()) co_return co_await repository_->record(*term);
    co_return co_await repository_->read();
}

QCoro::Task<Result<QStringList>> ClearRecentSearches::execute(std::optional<NoParams>)
{
    co_return co_await repository_->clear();
}

} // namespace tavelin

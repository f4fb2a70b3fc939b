/*
 * Wraps reading, recording and clearing of recent searches as one use case each. They hold a
 * shared repository, give the logger to the UseCase base, and answer with a list of terms or a
 * failure.
 */
#pragma once

#include "app/catalog/search/recent_searches_repository.h"
#include "app/core/use_case.h"

namespace tavelin {

// Takes no input and answers the stored terms, newest first.
class GetRecentSearches : public UseCase<NoParams, QStringList> {
public:
    GetRecentSearches(std::shared_ptr<RecentSearchesRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), repository_(std::move(repository)) {}

protected:
    QCoro::Task<Result<QStringList>> execute(std::optional<NoParams>) override;

private:
    std::shared_ptr<RecentSearchesRepository> repository_;
};

// Records a term that is not blank; otherwise only reads.
class RecordRecentSearch : public UseCase<QString, QStringList> {
public:
    RecordRecentSearch(std::shared_ptr<RecentSearchesRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), repository_(std::move(repository)) {}

protected:
    // A missing term is treated like a blank one, so the caller still gets the current list.
    QCoro::Task<Result<QStringList>> execute(std::optional<QString> term) override;

private:
    std::shared_ptr<RecentSearchesRepository> repository_;
};

// Answers an empty list once the stored record has been overwritten.
class ClearRecentSearches : public UseCase<NoParams, QStringList> {
public:
    ClearRecentSearches(std::shared_ptr<RecentSearchesRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), repository_(std::move(repository)) {}

protected:
    QCoro::Task<Result<QStringList>> execute(std::optional<NoParams>) override;

private:
    std::shared_ptr<RecentSearchesRepository> repository_;
};

} // namespace tavelin

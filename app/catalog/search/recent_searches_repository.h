#pragma once

#include "app/catalog/search/recent_searches_store.h"
#include "app/core/result.h"

#include <memory>

namespace tavelin {

// Reads and records the recent searches. Every operation catches the store's
// errors, logs them and answers "Recent searches <operation> failed".
class RecentSearchesRepository {
public:
    RecentSearchesRepository(std::shared_ptr<RecentSearchesStore> store, std::shared_ptr<AppLogger> logger);

    QCoro::Task<Result<QStringList>> read();
    QCoro::Task<Result<QStringList>> record(QString term);
    QCoro::Task<Result<QStringList>> clear();

private:
    Result<QStringList> failed(const QString& operation, const QString& error) const;

    std::shared_ptr<RecentSearchesStore> store_;
    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin

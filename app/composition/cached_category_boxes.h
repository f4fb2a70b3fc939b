#pragma once

#include "app/catalog/lists/cached_categories_source.h"
#include "app/core/app_logger.h"

#include <memory>

namespace tavelin {

// The cached category lists read straight from the catalogue's category
// boxes ("cachedmediacategory_" + account key + "_" + kind; each entry
// {"category": {"id", "name"}, ...}), for the category-visibility holder
// until the catalogue repository offers the same read. Unreadable entries
// are skipped and counted in the log; a box that cannot be opened fails the
// read, which the holder shows as empty sections.
class CachedCategoryBoxes final : public CachedCategoriesSource {
public:
    explicit CachedCategoryBoxes(std::shared_ptr<AppLogger> logger);

    QCoro::Task<Result<CachedCategoryLists>> cachedCategories(ProviderEndpoint endpoint) override;

private:
    QCoro::Task<std::vector<MediaCategory>> readKind(QString accountKey, QString kind);

    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin

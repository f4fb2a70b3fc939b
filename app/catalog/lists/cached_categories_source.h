#pragma once

#include "app/catalog/records/media_category.h"
#include "app/core/result.h"
#include "app/sources/accounts/provider_endpoint.h"

#include <QCoroTask>

#include <vector>

namespace tavelin {

// The three category lists of one account as the local catalogue cache holds
// them, read without the items.
struct CachedCategoryLists {
    std::vector<MediaCategory> movieCategories;
    std::vector<MediaCategory> seriesCategories;
    std::vector<MediaCategory> liveCategories;

    bool operator==(const CachedCategoryLists&) const = default;
};

// Where the category-visibility holder reads the cached categories from.
// Never throws: a failure is a failed Result, which the holder treats as
// three empty lists.
class CachedCategoriesSource {
public:
    virtual ~CachedCategoriesSource() = default;
    virtual QCoro::Task<Result<CachedCategoryLists>> cachedCategories(ProviderEndpoint endpoint) = 0;
};

} // namespace tavelin

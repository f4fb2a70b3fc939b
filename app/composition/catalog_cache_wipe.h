#pragma once

#include "app/catalog/cache/catalog_box_store.h"
#include "app/users/session/catalog_cache_wiper.h"

#include <memory>

namespace tavelin {

// The session's wipe of every cached catalogue, done by the catalogue cache
// itself, so that a write still running cannot bring an old catalogue back.
class CatalogCacheWipe final : public CatalogCacheWiper {
public:
    explicit CatalogCacheWipe(std::shared_ptr<CatalogBoxStore> cache) : cache_(std::move(cache)) {}

    QCoro::Task<> clearAll() override { return cache_->clearAll(); }

private:
    std::shared_ptr<CatalogBoxStore> cache_;
};

} // namespace tavelin

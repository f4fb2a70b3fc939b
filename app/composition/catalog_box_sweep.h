#pragma once

#include "app/core/app_logger.h"
#include "app/storage/secure_box_manager.h"
#include "app/users/session/catalog_cache_wiper.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace tavelin {

// Wipes every cached catalogue by its box files: each box named
// "cachedepgdata", or "cachedmovie", "cachedseries", "cachedlivestream",
// "cachedmediacategory", "cachedepgdata" or "listsignature" followed by "_",
// is closed and deleted with its kept unreadable copy. Stands in for the
// catalogue cache's own wipe until the cache offers one.
class CatalogBoxSweep final : public CatalogCacheWiper {
public:
    // Without a manager, the program's shared one is used at the wipe.
    explicit CatalogBoxSweep(std::shared_ptr<AppLogger> logger, std::function<std::shared_ptr<SecureBoxManager>()> manager = &SecureBoxManager::shared);

    QCoro::Task<> clearAll() override;

    // Whether the box name is one of a cached catalogue.
    static bool isCatalogueBox(const QString& name);

private:
    std::shared_ptr<AppLogger> logger_;
    std::function<std::shared_ptr<SecureBoxManager>()> manager_;
};

} // namespace tavelin

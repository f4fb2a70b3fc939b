#pragma once

#include "app/core/app_logger.h"
#include "app/core/state_holder.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

class ArtworkImageCache;
class ClearCatalogCacheUseCase;
class GetSelectedAccount;

struct ArtworkCacheState {
    // None until measured, and after a measurement that failed.
    std::optional<qint64> sizeBytes;
    bool calculating = false;
    bool clearing = false;
    // The last action was a clearing that finished.
    bool cleared = false;
    // The last measurement could not be made: no size is shown.
    bool measureFailed = false;

    bool operator==(const ArtworkCacheState&) const = default;
};

// The subtitle of the cache row: its message key, with the size as "size"
// where the key takes one; empty when the row shows none.
QString artworkCacheSubtitleKey(const ArtworkCacheState& state);

// The artwork cache row of the settings: measures the artwork folder, and
// clears it together with the selected account's cached catalogue, so that
// the next home visit loads the catalogue from the provider. One per row.
class ArtworkCacheController : public StateHolder<ArtworkCacheState> {
    Q_OBJECT
public:
    ArtworkCacheController(std::shared_ptr<ArtworkImageCache> artwork, std::shared_ptr<ClearCatalogCacheUseCase> clearCatalogCache,
        std::shared_ptr<GetSelectedAccount> getSelectedAccount, std::shared_ptr<AppLogger> logger, QObject* parent = nullptr);

    QCoro::Task<> load();
    // Ignored while a clearing runs. When the artwork cannot be emptied the
    // row stops clearing and shows what is left.
    QCoro::Task<> clear();

private:
    void publish(ArtworkCacheState next) { emitIfOpen(*this, std::move(next)); }

    std::shared_ptr<ArtworkImageCache> artwork_;
    std::shared_ptr<ClearCatalogCacheUseCase> clearCatalogCache_;
    std::shared_ptr<GetSelectedAccount> getSelectedAccount_;
    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin

/*
 * Measures and clears the artwork cache, publishing each step as a new state from which
 * artworkCacheSubtitleKey picks the row's text. A clearing empties the artwork first and touches
 * the selected account's catalogue only when that worked; a failure leads back to a new
 * measurement. The object may be destroyed while a step is awaited, so members are used after a
 * wait only once the guarded pointer has been checked.
 */
#include "app/catalog/artwork/artwork_cache_controller.h"

#include "app/catalog/artwork/artwork_cache_size.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/core/errors.h"
#include "app/core/message_key.h"
#include "app/providers/accounts/account_use_cases.h"
#include "platform/imagecache/artwork_image_cache.h"

#include <QPointer>

namespace tavelin {

// The order of the tests decides which flag wins: a running clearing hides everything else, and a
// running measurement hides an older size. Before the first measurement there is no size and no
// failure, which reads as calculating.
QString artworkCacheSubtitleKey(const ArtworkCacheState& state)
{
    if (state.clearing) return messageKey(u"settings_cache_clearing");
    if (state.cleared) return messageKey(u"settings_cache_cleared");
    if (state.calculating) return messageKey(u"settings_cache_calculating");
    if (state.measureFailed) return QString();
    if (!state.sizeBytes) return messageKey(u"settings_cache_calculating");
    return messageKey(u"settings_cache_subtitle");
}

ArtworkCacheController::ArtworkCacheController(std::shared_ptr<ArtworkImageCache> artwork,
    std::shared_ptr<ClearCatalogCacheUseCase> clearCatalogCache, std::shared_ptr<GetSelectedAccount> getSelectedAccount,
    std::shared_ptr<AppLogger> logger, QObject* parent)
    : StateHolder(ArtworkCacheState{}, parent)
    , artwork_(std::move(artwork))
    , clearCatalogCache_(std::move(clearCatalogCache))
    , getSelectedAccount_(std::move(getSelectedAccount))
    , logger_(std::move(logger))
{
}

QCoro::Task<> ArtworkCacheController::load()
{
    const QPointer<ArtworkCacheController> self(this);
    ArtworkCacheState measuring = state();
    measuring.calculating = true;
    measuring.cleared = false;
    publish(measuring);
    const std::optional<qint64> size = co_await measureArtworkCache(artwork_->directory());
    if (!self) co_return;
    // The state is read again after the wait, so that changes published meanwhile to other fields
    // are kept.
    ArtworkCacheState measured = state();
    measured.calculating = false;
    measured.sizeBytes = size;
    // Separates a failed measurement from one not made yet, since both leave the size empty.
    measured.measureFailed = !size;
    publish(measured);
}

QCoro::Task<> ArtworkCacheController::clear()
{
    // The flag is published before the first wait, so a second call made during the clearing
    // returns here.
    if (state().clearing || isClosed()) co_return;
    const QPointer<ArtworkCacheController> self(this);
    // Local copies keep these objects alive in the coroutine, so a clearing goes on to the
    // catalogue even if the controller is gone.
    const std::shared_ptr<ArtworkImageCache> artwork = artwork_;
    const std::shared_ptr<ClearCatalogCacheUseCase> clearCatalogCache = clearCatalogCache_;
    const std::shared_ptr<GetSelectedAccount> getSelectedAccount = getSelectedAccount_;
    const std::shared_ptr<AppLogger> logger = logger_;
    ArtworkCacheState clearing = state();
    clearing.clearing = true;
    clearing.cleared = false;
    publish(clearing);

    // Held outside the try block because a catch handler cannot contain co_await, and the failure
    // path has to await a measurement.
    std::optional<QString> failure;
    try {
        const VoidResult emptied = co_await artwork->empty();
        if (!emptied.isSuccess()) failure = emptied.errorMessage();
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (failure) {
        // Logged before the check on the controller, so the failure is recorded even when the row
        // has gone.
        logger->logError(QStringLiteral("The artwork cache could not be emptied: ") + *failure, QStringLiteral("ArtworkCacheController"));
        if (!self) co_return;
        ArtworkCacheState stopped = state();
        stopped.clearing = false;
        publish(stopped);
        // Part of it may be gone: show what is left.
        co_await load();
        co_return;
    }

    // The catalogue of the selected account goes too; its own failures are
    // logged by the use case and change nothing here.
    const Result<SelectedAccount> selected = co_await getSelectedAccount->call();
    // Without a selected account, or when the lookup fails, only the artwork is cleared and the
    // row still ends as cleared.
    if (selected.isSuccess() && selected.value()->account) {
        (void)co_await clearCatalogCache->call(selected.value()->account->endpoint());
    }
    if (!self) co_return;
    ArtworkCacheState done = state();
    done.clearing = false;
    done.cleared = true;
    done.sizeBytes = 0;
    done.measureFailed = false;
    publish(done);
}

} // namespace tavelin

#pragma once

#include "app/browse/home/active_account_holder.h"
#include "app/browse/home/home_content_state.h"
#include "app/core/app_logger.h"
#include "app/core/state_holder.h"
#include "app/core/task_tracker.h"
#include "app/core/use_case.h"
#include "app/providers/accounts/account_use_cases.h"

#include <memory>

namespace tavelin {

// The catalogue use cases the home content runs: the cached snapshot, the
// provider load and the forced reload, each taking the account's endpoint.
using CatalogSnapshotUseCase = UseCase<ProviderEndpoint, CatalogSnapshot>;

// The home screen's content: the selected account's catalogue, shown from
// the local cache the moment it has something, brought up to date in the
// background, refreshed on demand with an outcome the screen reports once,
// and every failure turned into a message key. One per home route.
//
// Overlapping work is settled by a generation count, not by cancelling:
// every load and every refresh takes a new generation, and a result that
// arrives after newer work started publishes nothing.
class HomeContentModel : public StateHolder<HomeContentState>, public std::enable_shared_from_this<HomeContentModel> {
public:
    HomeContentModel(std::shared_ptr<GetSelectedAccount> getSelectedAccount, std::shared_ptr<CatalogSnapshotUseCase> loadCached,
        std::shared_ptr<CatalogSnapshotUseCase> load, std::shared_ptr<ResetLocalAccounts> resetLocalAccounts,
        std::shared_ptr<ActiveAccountHolder> activeAccount, std::shared_ptr<AppLogger> logger, std::shared_ptr<CatalogSnapshotUseCase> refresh,
        QObject* parent = nullptr);

    // Completes when the load has finished or was overtaken; never fails.
    QCoro::Task<> load();
    // A manual refresh; without content it loads instead.
    QCoro::Task<> refresh();
    // Loads again after an error. A corrupt box key is reset first, which
    // deletes the local copy of the accounts; a keychain that is only locked
    // or not yet started is never reset, only asked again.
    QCoro::Task<> retry();

    // The loaded state, or none.
    const HomeContentLoaded* loadedState() const { return state().as<HomeContentLoaded>(); }

    // The background fetches started after cache hits, for a test or the
    // owner to wait on.
    QCoro::Task<> whenBackgroundIdle() { return background_.whenIdle(); }

private:
    bool isStale(int generation) const { return isClosed() || generation != loadGeneration_; }
    void publish(HomeContentState next) { emitIfOpen<HomeContentState>(*this, std::move(next)); }
    QCoro::Task<> runLoad(int generation);
    QCoro::Task<> backgroundRefresh(ProviderAccount account, int generation);
    // A loaded state still showing a refresh that no longer owns it.
    void endOrphanedRefresh();

    std::shared_ptr<GetSelectedAccount> getSelectedAccount_;
    std::shared_ptr<CatalogSnapshotUseCase> loadCached_;
    std::shared_ptr<CatalogSnapshotUseCase> load_;
    std::shared_ptr<ResetLocalAccounts> resetLocalAccounts_;
    std::shared_ptr<ActiveAccountHolder> activeAccount_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<CatalogSnapshotUseCase> refresh_;
    int loadGeneration_ = 0;
    int refreshSequence_ = 0;
    TaskTracker background_;
};

} // namespace tavelin

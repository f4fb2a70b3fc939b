#pragma once

#include "app/catalog/lists/keyed_task_chain.h"
#include "app/catalog/lists/list_state.h"
#include "app/catalog/lists/user_list_use_cases.h"
#include "app/core/clock.h"
#include "app/core/refresh_throttle.h"
#include "app/core/state_holder.h"
#include "app/providers/accounts/selected_account_resolver.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

struct ContinueWatchingInitial {
    bool operator==(const ContinueWatchingInitial&) const = default;
};
struct ContinueWatchingLoading {
    bool operator==(const ContinueWatchingLoading&) const = default;
};
struct ContinueWatchingLoaded {
    std::vector<WatchProgress> items; // newest first
    bool operator==(const ContinueWatchingLoaded&) const = default;
};
struct ContinueWatchingError {
    QString message;
    bool operator==(const ContinueWatchingError&) const = default;
};

class ContinueWatchingState
    : public ListState<ContinueWatchingInitial, ContinueWatchingLoading, ContinueWatchingLoaded, ContinueWatchingError> {
public:
    using ListState::ListState;
    // The loaded entries; none in the other states.
    std::vector<WatchProgress> items() const
    {
        const auto* loaded = as<ContinueWatchingLoaded>();
        return loaded ? loaded->items : std::vector<WatchProgress>();
    }
    bool operator==(const ContinueWatchingState&) const = default;
};

// The application-wide continue-watching list of the selected account. Saved
// and removed entries go into the list on screen without reloading it. Saves
// of one stream run one after another in the order they were made, so an
// older position can never overwrite a newer one, on the service or on screen.
class ContinueWatchingController final : public StateHolder<ContinueWatchingState> {
public:
    static constexpr std::chrono::seconds kRefreshInterval{300};

    ContinueWatchingController(std::shared_ptr<LoadContinueWatchingUseCase> load, std::shared_ptr<SaveProgressUseCase> save,
        std::shared_ptr<RemoveProgressUseCase> remove, std::shared_ptr<GetSelectedAccount> getSelectedAccount,
        std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock = systemClock(), QObject* parent = nullptr);

    QCoro::Task<> refreshIfStale();
    QCoro::Task<> reload();
    QCoro::Task<> load(QString accountId);
    // duration: the position in whole seconds (0 for live channels). Returns
    // once the save and the list update are done; never fails to the caller.
    QCoro::Task<> saveProgress(std::int64_t duration, QString streamId, StreamType streamType, std::optional<QString> seriesId = std::nullopt,
        std::optional<std::int64_t> totalDuration = std::nullopt);
    // id: a series id for a series (every saved episode goes), else the stream id.
    QCoro::Task<> remove(QString id, StreamType streamType);
    void reset();

private:
    QCoro::Task<> save(QString accountId, SaveProgressParams params);
    void upsertEntry(const WatchProgress& saved);
    void publish(ContinueWatchingState next) { emitIfOpen<ContinueWatchingState>(*this, std::move(next)); }

    std::shared_ptr<LoadContinueWatchingUseCase> load_;
    std::shared_ptr<SaveProgressUseCase> save_;
    std::shared_ptr<RemoveProgressUseCase> remove_;
    std::shared_ptr<SelectedAccountResolver> resolver_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<KeyedTaskChain> saves_ = std::make_shared<KeyedTaskChain>();
    RefreshThrottle throttle_;
};

} // namespace tavelin

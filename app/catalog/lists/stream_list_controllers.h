#pragma once

#include "app/catalog/lists/keyed_task_chain.h"
#include "app/catalog/lists/list_state.h"
#include "app/catalog/lists/ordered_key_set.h"
#include "app/catalog/lists/user_list_use_cases.h"
#include "app/core/clock.h"
#include "app/core/refresh_throttle.h"
#include "app/core/state_holder.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/providers/accounts/selected_account_resolver.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// The loaded list of a stream-list holder. The keys decide membership: after
// a toggle they may hold a key whose item is not in items (added since the
// load) or lack one whose item is (removed since the load).
template <class Item>
struct StreamListLoaded {
    std::vector<Item> items; // in the order loaded: newest first
    OrderedKeySet keys;

    static OrderedKeySet keysOf(const std::vector<Item>& items)
    {
        OrderedKeySet keys;
        for (const Item& item : items) keys.insert(item.key());
        return keys;
    }
    bool operator==(const StreamListLoaded&) const = default;
};

struct WatchLaterInitial {
    bool operator==(const WatchLaterInitial&) const = default;
};
struct WatchLaterLoading {
    bool operator==(const WatchLaterLoading&) const = default;
};
struct WatchLaterLoaded : StreamListLoaded<WatchLaterItem> {
    bool operator==(const WatchLaterLoaded&) const = default;
};
struct WatchLaterError {
    QString message;
    bool operator==(const WatchLaterError&) const = default;
};

struct FavoritesInitial {
    bool operator==(const FavoritesInitial&) const = default;
};
struct FavoritesLoading {
    bool operator==(const FavoritesLoading&) const = default;
};
struct FavoritesLoaded : StreamListLoaded<FavoriteItem> {
    // The favourite stream ids of one type in display order: those added since
    // the load first (oldest addition first), then the stored ones newest first.
    QStringList orderedIdsOf(StreamType streamType) const;
    bool operator==(const FavoritesLoaded&) const = default;
};
struct FavoritesError {
    QString message;
    bool operator==(const FavoritesError&) const = default;
};

using WatchLaterState = ListState<WatchLaterInitial, WatchLaterLoading, WatchLaterLoaded, WatchLaterError>;

class FavoritesState : public ListState<FavoritesInitial, FavoritesLoading, FavoritesLoaded, FavoritesError> {
public:
    using ListState::ListState;
    // Empty unless loaded.
    QStringList orderedIdsOf(StreamType streamType) const
    {
        const auto* loaded = as<FavoritesLoaded>();
        return loaded ? loaded->orderedIdsOf(streamType) : QStringList();
    }
    bool operator==(const FavoritesState&) const = default;
};

// What tells the two holders apart.
struct WatchLaterTraits {
    using Item = WatchLaterItem;
    using State = WatchLaterState;
    using Initial = WatchLaterInitial;
    using Loading = WatchLaterLoading;
    using Loaded = WatchLaterLoaded;
    using Error = WatchLaterError;
    using LoadUseCase = LoadWatchLaterUseCase;
    using LoadParams = LoadWatchLaterParams;
    using ToggleUseCase = ToggleWatchLaterUseCase;
    using ToggleParams = ToggleWatchLaterParams;
    static inline const QString tag = QStringLiteral("WatchLaterController");
    static inline const QString feature = QStringLiteral("watch later");
    static inline const QString noAccount = QStringLiteral("Cannot toggle watch later without a selected account");
    static inline const QString loadFailed = QStringLiteral("Failed to load watch later list: ");
    static inline const QString defaultError = QStringLiteral("Failed to load watch later list");
    static inline const QString toggleFailed = QStringLiteral("Failed to toggle watch later ");
    static inline const QString event = QStringLiteral("watch_later_toggle");
};

struct FavoritesTraits {
    using Item = FavoriteItem;
    using State = FavoritesState;
    using Initial = FavoritesInitial;
    using Loading = FavoritesLoading;
    using Loaded = FavoritesLoaded;
    using Error = FavoritesError;
    using LoadUseCase = LoadFavoritesUseCase;
    using LoadParams = LoadFavoritesParams;
    using ToggleUseCase = ToggleFavoriteUseCase;
    using ToggleParams = ToggleFavoriteParams;
    static inline const QString tag = QStringLiteral("FavoritesController");
    static inline const QString feature = QStringLiteral("favorites");
    static inline const QString noAccount = QStringLiteral("Cannot toggle a favorite without a selected account");
    static inline const QString loadFailed = QStringLiteral("Failed to load favorites: ");
    static inline const QString defaultError = QStringLiteral("Failed to load favorites");
    static inline const QString toggleFailed = QStringLiteral("Failed to toggle favorite ");
    static inline const QString event = QStringLiteral("favorite_toggle");
};

// The application-wide holder of one stream list of the selected account. A
// toggle shows at once and is carried out afterwards, after every earlier
// toggle of the same stream; a failed one is undone on screen, back to what
// the service last confirmed, unless a newer toggle of that stream is waiting. Answers for an account that is no longer
// selected are dropped.
template <class Traits>
class StreamListController : public StateHolder<typename Traits::State> {
public:
    using Item = typename Traits::Item;
    using State = typename Traits::State;
    static constexpr std::chrono::seconds kRefreshInterval{300};

    StreamListController(std::shared_ptr<typename Traits::LoadUseCase> load, std::shared_ptr<typename Traits::ToggleUseCase> toggle,
        std::shared_ptr<GetSelectedAccount> getSelectedAccount, std::shared_ptr<AppLogger> logger, std::shared_ptr<AnalyticsService> analytics,
        std::shared_ptr<Clock> clock = systemClock(), QObject* parent = nullptr);

    // reload() when never run or 300 s after the last one.
    QCoro::Task<> refreshIfStale();
    QCoro::Task<> reload();
    QCoro::Task<> load(QString accountId);
    QCoro::Task<> toggle(QString streamId, StreamType streamType);
    // On an account change: forget the account, the throttle and the list.
    void reset();

private:
    using Loaded = typename Traits::Loaded;

    QCoro::Task<> applyToggle(QString accountId, QString streamId, StreamType streamType, QString key, std::optional<bool> wanted,
        KeyedTaskChain::Ticket ticket);
    void publish(State next) { emitIfOpen<State>(*this, std::move(next)); }

    std::shared_ptr<typename Traits::LoadUseCase> load_;
    std::shared_ptr<typename Traits::ToggleUseCase> toggle_;
    std::shared_ptr<SelectedAccountResolver> resolver_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<AnalyticsService> analytics_;
    std::shared_ptr<KeyedTaskChain> pending_ = std::make_shared<KeyedTaskChain>();
    // Per key with toggles in flight: the membership the service last confirmed.
    QHash<QString, bool> confirmed_;
    RefreshThrottle throttle_;
};

extern template class StreamListController<WatchLaterTraits>;
extern template class StreamListController<FavoritesTraits>;

class WatchLaterController final : public StreamListController<WatchLaterTraits> {
public:
    using StreamListController::StreamListController;
};

class FavoritesController final : public StreamListController<FavoritesTraits> {
public:
    using StreamListController::StreamListController;
};

} // namespace tavelin

/*
 * Keeps a list of streams on screen in step with the service, with one template serving both watch
 * later and favourites. A toggle changes the shown keys at once, then sends its request through a
 * chain per stream key, and a failure puts the key back to the last confirmed state. Keys say what
 * is in the list, while items hold the loaded records, so the two may differ until the next load.
 * After an await, the code checks that the controller still exists before it touches members, and
 * loads and toggles publish their outcome only if their account is still current.
 */
#include "app/catalog/lists/stream_list_controllers.h"

#include <QSet>

#include <algorithm>

namespace tavelin {

// Puts keys without a loaded item first, in the order they were added, then the loaded ones newest
// first. With keys A, B, C and items only for A (older) and C (newer), the result is B, C, A.
QStringList FavoritesLoaded::orderedIdsOf(StreamType streamType) const
{
    const QString prefix = wireText(streamType) + u':';
    QStringList ids;
    for (const QString& key : keys.toList()) {
        if (key.startsWith(prefix)) ids.append(key.mid(prefix.size()));
    }
    // A toggle that removes a key leaves its item in place until the service confirms, so items
    // without a key must be skipped here.
    const QSet<QString> wanted(ids.begin(), ids.end());
    std::vector<FavoriteItem> stored;
    for (const FavoriteItem& item : items) {
        if (item.streamType == streamType && wanted.contains(item.streamId)) stored.push_back(item);
    }
    std::stable_sort(stored.begin(), stored.end(), [](const FavoriteItem& a, const FavoriteItem& b) { return compareNewestFirst(a, b); });
    // Should an id occur in several items, only its newest one sets the position.
    QSet<QString> known;
    QStringList knownIds;
    for (const FavoriteItem& item : stored) {
        if (known.contains(item.streamId)) continue;
        known.insert(item.streamId);
        knownIds.append(item.streamId);
    }
    QStringList ordered;
    for (const QString& id : ids) {
        if (!known.contains(id)) ordered.append(id);
    }
    return ordered + knownIds;
}

// Starts in the initial state and loads nothing by itself; the first refresh or load has to come
// from outside.
template <class Traits>
StreamListController<Traits>::StreamListController(std::shared_ptr<typename Traits::LoadUseCase> load,
    std::shared_ptr<typename Traits::ToggleUseCase> toggle, std::shared_ptr<GetSelectedAccount> getSelectedAccount,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<Clock> clock, QObject* parent)
    : StateHolder<State>(typename Traits::Initial{}, parent), load_(std::move(load)), toggle_(std::move(toggle)),
      resolver_(std::make_shared<SelectedAccountResolver>(std::move(getSelectedAccount), Traits::feature)), logger_(std::move(logger)),
      analytics_(std::move(analytics)), throttle_(kRefreshInterval, std::move(clock))
{
}

template <class Traits>
QCoro::Task<> StreamListController<Traits>::refreshIfStale()
{
    if (throttle_.isDue()) co_await reload();
}

// Resolves the selected account and loads its list. A missing account replaces even a loaded list
// with an error, unlike a failed request.
template <class Traits>
QCoro::Task<> StreamListController<Traits>::reload()
{
    // Marked before the first await, so a refreshIfStale call made while this reload is running
    // does not start another.
    throttle_.markNow();
    if (!this->state().template is<Loaded>()) publish(typename Traits::Loading{});
    QPointer<QObject> alive(this);
    // The local copy keeps the resolver alive across the await even if the controller is destroyed
    // meanwhile.
    auto resolver = resolver_;
    const std::optional<QString> accountId = co_await resolver->resolveAccountId();
    if (!alive) co_return;
    if (!accountId) {
        // An attempt that loaded nothing must not count as a refresh.
        throttle_.reset();
        publish(typename Traits::Error{QStringLiteral("No source selected")});
        co_return;
    }
    co_await load(*accountId);
}

template <class Traits>
QCoro::Task<> StreamListController<Traits>::load(QString accountId)
{
    QPointer<QObject> alive(this);
    auto useCase = load_;
    // Parameters are named before they are awaited: g++ 12 destroys a
    // temporary that is converted inside a co_await expression twice.
    const typename Traits::LoadParams params{accountId};
    const auto result = co_await useCase->execute(params);
    // An answer for an account that is no longer selected is dropped, success or failure, so it
    // cannot replace the new account's list.
    if (!alive || !resolver_->isCurrent(accountId)) co_return;
    if (result.isSuccess()) {
        Loaded loaded;
        loaded.items = *result.value();
        // Keys are rebuilt from the items, which brings the two back into agreement.
        loaded.keys = Loaded::keysOf(loaded.items);
        publish(std::move(loaded));
        co_return;
    }
    const QString message = result.errorMessage();
    logger_->logError(Traits::loadFailed + message, Traits::tag);
    throttle_.reset();
    // A list on screen stays through a failed reload: one network error must
    // not empty it.
    if (this->state().template is<Loaded>()) co_return;
    publish(typename Traits::Error{message.isEmpty() ? Traits::defaultError : message});
}

// Decides the target state from what is on screen, shows it, and queues the request. From reading
// the state to queueing there is no await, so quick toggles of one stream are queued in the order
// they were made, each based on the one before.
template <class Traits>
QCoro::Task<> StreamListController<Traits>::toggle(QString streamId, StreamType streamType)
{
    QPointer<QObject> alive(this);
    auto resolver = resolver_;
    const std::optional<QString> accountId = co_await resolver->resolveAccountId();
    if (!alive) co_return;
    if (!accountId) {
        logger_->logError(Traits::noAccount, Traits::tag);
        co_return;
    }
    const QString key = contentItemKey(streamType, streamId);
    // Stays empty when no list is loaded: there is nothing to invert, so the use case decides the
    // direction.
    std::optional<bool> wanted;
    if (const auto* loaded = this->state().template as<Loaded>()) {
        const bool present = loaded->keys.contains(key);
        wanted = !present;
        // With nothing of this stream in flight, the list shows what the
        // service holds: the state a failed toggle goes back to.
        if (!pending_->isPending(key)) confirmed_.insert(key, present);
        Loaded next = *loaded;
        if (*wanted) {
            next.keys.insert(key);
        } else {
            next.keys.remove(key);
        }
        publish(std::move(next));
    }
    const QString account = *accountId;
    // The work may start long after this point, behind earlier toggles, so it checks that the
    // controller exists before using this.
    std::function<QCoro::Task<>(KeyedTaskChain::Ticket)> work = [this, alive, account, streamId, streamType, key, wanted](
                                                                    KeyedTaskChain::Ticket ticket) -> QCoro::Task<> {
        if (!alive) co_return;
        co_await applyToggle(account, streamId, streamType, key, wanted, std::move(ticket));
    };
    // Holding the chain here lets queued work finish in order even if the controller goes away.
    auto pending = pending_;
    co_await pending->run(key, std::move(work));
    // With a later toggle still queued, the confirmed state is needed for its possible rollback
    // and stays.
    if (alive && !pending->isPending(key)) confirmed_.remove(key);
}

// Runs as the chain's work, so at most one request per key is under way. The ticket tells whether
// a newer toggle has been queued since.
template <class Traits>
QCoro::Task<> StreamListController<Traits>::applyToggle(QString accountId, QString streamId, StreamType streamType, QString key,
    std::optional<bool> wanted, KeyedTaskChain::Ticket ticket)
{
    // A toggle that waited its turn until after closing is not sent.
    if (this->isClosed()) co_return;
    QPointer<QObject> alive(this);
    auto useCase = toggle_;
    const typename Traits::ToggleParams params{accountId, streamId, streamType, wanted};
    const Result<bool> result = co_await useCase->execute(params);
    if (!alive || this->isClosed()) co_return;
    if (result.isSuccess()) {
        // The service's answer wins; without one the requested state is taken, and failing that,
        // true.
        const bool enabled = result.value().value_or(wanted.value_or(true));
        AnalyticsParams params{{QStringLiteral("content_type"), wireText(streamType)}, {QStringLiteral("enabled"), enabled}};
        auto logged = analytics_->logEvent(Traits::event, std::move(params));
        co_await logged;
        if (!alive) co_return;
        if (!wanted) {
            // The list decided by itself; read it back to know where it stands.
            co_await load(accountId);
            co_return;
        }
        confirmed_.insert(key, enabled);
        const auto* loaded = this->state().template as<Loaded>();
        if (loaded && resolver_->isCurrent(accountId)) {
            Loaded next = *loaded;
            // The stored item is outdated either way: after a removal it is gone, and after an
            // addition its old creation time would misplace it. Without an item, an added key is
            // listed among the new ones.
            std::erase_if(next.items, [&](const Item& item) { return item.key() == key; });
            publish(std::move(next));
        }
        co_return;
    }
    logger_->logError(Traits::toggleFailed + streamId + QStringLiteral(": ") + result.errorMessage(), Traits::tag);
    const auto* loaded = this->state().template as<Loaded>();
    // Only the latest toggle may roll back; an earlier failure would otherwise undo a newer choice
    // already on screen.
    if (wanted && loaded && resolver_->isCurrent(accountId) && pending_->isLatest(key, ticket)) {
        // Back to what the service last confirmed, not merely to the state
        // before this toggle: when an earlier toggle of the stream failed
        // too, that state never reached the service.
        Loaded next = *loaded;
        // Say the service holds the stream, and it is toggled off and then on, and both requests
        // fail. The confirmed value is true, so the key stays, whereas the state before the second
        // toggle was off.
        if (confirmed_.value(key, !*wanted)) {
            next.keys.insert(key);
        } else {
            next.keys.remove(key);
        }
        publish(std::move(next));
    }
}

// Leaves the chain and the confirmed states alone: toggles under way run to their end, and the
// checks on account and loaded state decide whether they may still change the list.
template <class Traits>
void StreamListController<Traits>::reset()
{
    resolver_->reset();
    throttle_.reset();
    publish(typename Traits::Initial{});
}

// The member templates are defined in this source file, so each traits type in use is instantiated
// here.
template class StreamListController<WatchLaterTraits>;
template class StreamListController<FavoritesTraits>;

} // namespace tavelin

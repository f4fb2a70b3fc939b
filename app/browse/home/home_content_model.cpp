/*
 * Moves the home screen from account lookup to cached catalogue to provider fetch, publishing a
 * state at each stage. A load that finds a filled cache shows it and leaves the fetch to
 * backgroundRefresh; refresh fetches on demand, and retry may reset the accounts before loading.
 * They all share the published state and the generation counter, so after a wait each must check
 * that it is still current before it publishes. Each also holds a shared pointer to the model
 * while suspended, which requires the model to be owned by one.
 */
#include "app/browse/home/home_content_model.h"

#include "app/core/errors.h"

namespace tavelin {
namespace {

// The category lists alone show nothing on the home screen.
bool hasItems(const CatalogSnapshot& snapshot)
{
    return !snapshot.movies.isEmpty() || !snapshot.series.isEmpty() || !snapshot.liveStreams.isEmpty();
}

} // namespace

HomeContentModel::HomeContentModel(std::shared_ptr<GetSelectedAccount> getSelectedAccount, std::shared_ptr<CatalogSnapshotUseCase> loadCached,
    std::shared_ptr<CatalogSnapshotUseCase> load, std::shared_ptr<ResetLocalAccounts> resetLocalAccounts,
    std::shared_ptr<ActiveAccountHolder> activeAccount, std::shared_ptr<AppLogger> logger, std::shared_ptr<CatalogSnapshotUseCase> refresh,
    QObject* parent)
    : StateHolder<HomeContentState>(HomeContentState::initial(), parent)
    , getSelectedAccount_(std::move(getSelectedAccount))
    , loadCached_(std::move(loadCached))
    , load_(std::move(load))
    , resetLocalAccounts_(std::move(resetLocalAccounts))
    , activeAccount_(std::move(activeAccount))
    , logger_(std::move(logger))
    , refresh_(std::move(refresh))
{
}

QCoro::Task<> HomeContentModel::load()
{
    // Work that outlives the route only finds the holder closed.
    const auto self = shared_from_this();
    // Raised before any work starts, so older work is void from here on: if a load took 1 and a
    // refresh then took 2, the load's late result finds 1 != 2 and is dropped.
    const int generation = ++loadGeneration_;
    auto running = runLoad(generation);
    co_await std::move(running);
}

QCoro::Task<> HomeContentModel::runLoad(int generation)
{
    try {
        // Run directly, not through the use-case runner: an error thrown
        // here is this load's own, handled below.
        auto lookup = getSelectedAccount_->execute();
        const Result<SelectedAccount> selected = co_await std::move(lookup);
        if (isStale(generation)) co_return;
        if (!selected.isSuccess()) {
            // Storage failures are kept apart from other lookup errors because retry decides by
            // their reason whether to reset the accounts.
            const std::optional<SecureStorageFailureReason> storage = SecureStorageFailure::reasonOf(selected.error().value_or(Failure()));
            publish(storage ? HomeContentState::storageUnavailable(*storage) : HomeContentState::accountLoadFailed());
            co_return;
        }
        // The lookup can succeed without finding an account; that is a state of its own, not a
        // failure.
        if (!selected.value()->account) {
            publish(HomeContentState::noAccountSelected());
            co_return;
        }
        const ProviderAccount account = *selected.value()->account;
        // Set before any catalogue is read, so the holder names this account even when the fetch
        // below fails.
        activeAccount_->setAccountId(account.id());

        auto readCache = loadCached_->call(account.endpoint());
        const Result<CatalogSnapshot> cached = co_await std::move(readCache);
        if (isStale(generation)) co_return;
        // A cached snapshot without items counts as a miss and falls through to the provider.
        if (cached.isSuccess() && hasItems(*cached.value())) {
            publish(HomeContentState::loaded(account, *cached.value()));
            // Started after the cached state is published, because the background fetch applies
            // its result only to a loaded state of the same account. It reuses this load's
            // generation, so any newer load or refresh voids it too.
            background_.start(backgroundRefresh(account, generation));
            co_return;
        }

        publish(HomeContentState::loading());
        auto fetch = load_->call(account.endpoint());
        const Result<CatalogSnapshot> fetched = co_await std::move(fetch);
        if (isStale(generation)) co_return;
        // Unlike the cache, the provider's answer is accepted even when it holds no items: an
        // empty catalogue is shown as loaded.
        if (fetched.isSuccess()) {
            publish(HomeContentState::loaded(account, *fetched.value()));
        } else {
            const QString key = fetched.error() ? fetched.error()->message() : homeerror::kContentLoadGeneric;
            logger_->logIf(QStringLiteral("❌ Failed to load content: ") + key);
            publish(HomeContentState::error(key));
        }
    } catch (...) {
        logger_->logIf(QStringLiteral("❌ Error loading content: ") + describeException(std::current_exception()));
        if (isStale(generation)) co_return;
        // Still loaded means the error came before the loading state was published, so there is
        // content worth keeping. After that point the state is no longer loaded and the generic
        // error is shown.
        if (state().is<HomeContentLoaded>()) {
            // Shown content stays; a refresh this load has overtaken must
            // not keep its spinner for good.
            endOrphanedRefresh();
            co_return;
        }
        publish(HomeContentState::loadFailedGeneric());
    }
}

// The account is taken by value because this coroutine goes on after the load that started it has
// returned.
QCoro::Task<> HomeContentModel::backgroundRefresh(ProviderAccount account, int generation)
{
    const auto self = shared_from_this();
    try {
        auto fetch = load_->call(account.endpoint());
        const Result<CatalogSnapshot> fetched = co_await std::move(fetch);
        if (isStale(generation)) co_return;
        const HomeContentLoaded* shown = loadedState();
        if (!shown || !shown->account.sameAs(account)) co_return;
        // Copied, since publishing replaces the state that shown points into.
        const CatalogSnapshot current = shown->snapshot;
        if (fetched.isSuccess()) {
            // A background update shows no message, and an equal one nothing at all.
            if (!CatalogSnapshot::differsFrom(*fetched.value(), current)) co_return;
            publish(HomeContentState::loaded(account, CatalogSnapshot::merge(current, *fetched.value())));
            co_return;
        }
        logger_->logIf(QStringLiteral("❌ Background fetch failed: ") + fetched.errorMessage());
        // A fresh number makes this failure a distinct outcome for the screen; the snapshot on
        // show stays as it was.
        ++refreshSequence_;
        publish(HomeContentState::loaded(account, current, false, RefreshOutcome{refreshSequence_, 0, false, true}));
    } catch (...) {
        logger_->logIf(QStringLiteral("❌ Background fetch error: ") + describeException(std::current_exception()));
    }
}

QCoro::Task<> HomeContentModel::refresh()
{
    const auto self = shared_from_this();
    const HomeContentLoaded* current = loadedState();
    if (!current) {
        auto loading = load();
        co_await std::move(loading);
        co_return;
    }
    // Must come before the counter is raised: otherwise a second request would make the running
    // refresh stale, and its result would be dropped.
    if (current->refreshing) co_return;
    const int generation = ++loadGeneration_;
    const int refreshId = ++refreshSequence_;
    // Copied before the next publish, which replaces the state that current points into; the
    // account is still needed after the fetch.
    const ProviderAccount account = current->account;
    publish(HomeContentState::loaded(account, current->snapshot, true));
    try {
        auto fetch = refresh_->call(account.endpoint());
        const Result<CatalogSnapshot> fetched = co_await std::move(fetch);
        if (isStale(generation)) co_return;
        const HomeContentLoaded* shownState = loadedState();
        if (!shownState || !shownState->account.sameAs(account)) co_return;
        const CatalogSnapshot shown = shownState->snapshot;
        if (fetched.isSuccess()) {
            const bool changed = CatalogSnapshot::differsFrom(*fetched.value(), shown);
            // Counted against the snapshot on show before merging; compared with the merged one,
            // the new items would no longer be missing.
            const int newCount = static_cast<int>(CatalogSnapshot::countNewItems(*fetched.value(), shown));
            // Published even when nothing changed, because this state also ends the spinner and
            // carries the outcome.
            publish(HomeContentState::loaded(account, changed ? CatalogSnapshot::merge(shown, *fetched.value()) : shown, false,
                RefreshOutcome{refreshId, newCount, changed, false}));
            co_return;
        }
        logger_->logIf(QStringLiteral("❌ Refresh failed: ") + fetched.errorMessage());
        publish(HomeContentState::loaded(account, shown, false, RefreshOutcome{refreshId, 0, false, true}));
    } catch (...) {
        logger_->logIf(QStringLiteral("❌ Refresh error: ") + describeException(std::current_exception()));
        if (isStale(generation)) co_return;
        if (const HomeContentLoaded* shown = loadedState()) {
            const HomeContentLoaded kept = *shown;
            publish(HomeContentState::loaded(kept.account, kept.snapshot, false, RefreshOutcome{refreshId, 0, false, true}));
        }
    }
}

QCoro::Task<> HomeContentModel::retry()
{
    const auto self = shared_from_this();
    const HomeContentError* error = state().as<HomeContentError>();
    // Resetting deletes the local accounts with their key: only a key that
    // can never be read again deserves it.
    if (error && error->messageKey == homeerror::kSecureStorageUnavailable && error->storageFailure == SecureStorageFailureReason::corruptKey) {
        auto reset = resetLocalAccounts_->call();
        // Awaited so that the reset is over before the load looks up the account again; the load
        // follows whatever the reset returned.
        co_await std::move(reset);
    }
    auto loading = load();
    co_await std::move(loading);
}

void HomeContentModel::endOrphanedRefresh()
{
    // Needed when a load fails over content that was refreshing: the load's newer generation stops
    // that refresh from publishing its own end. No outcome is attached, so there is nothing to
    // report.
    const HomeContentLoaded* shown = loadedState();
    if (!shown || !shown->refreshing) return;
    const HomeContentLoaded kept = *shown;
    publish(HomeContentState::loaded(kept.account, kept.snapshot, false));
}

} // namespace tavelin

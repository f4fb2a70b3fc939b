/*
 * Gives browse tests their data and their sources. Small functions build catalogue records from a
 * few arguments; scripted use cases and an account repository answer what a test sets, and their
 * gates can hold a call back while the test looks at the state in between. BrowserSources joins
 * real list controllers to in-memory tables and lets a test publish states on them directly. The
 * records, the repository and the published catalogue all use the account id acc-1, which is what
 * makes them fit together.
 */
#pragma once

#include "app/browse/content/content_browser_model.h"
#include "app/browse/home/home_content_state.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/content/records/catalog_snapshot.h"
#include "app/core/use_case.h"
#include "app/providers/accounts/account_repository.h"
#include "app/storage/secure_storage_failure.h"
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/run_task.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin::testing {

// Catalogue records with just the fields a test sets.
inline Movie movie(const QString& id, const QString& name, const QString& category = QStringLiteral("1"), double rating = 0, std::int64_t addedMs = 0)
{
    Movie m;
    m.streamId = id;
    m.name = name;
    m.categoryId = category;
    m.rating = rating;
    // Without addedMs each movie carries the epoch, so a test about the order of adding has to
    // pass distinct times.
    m.added = Instant::fromMillisecondsSinceEpoch(addedMs);
    return m;
}

inline Series series(const QString& id, const QString& name, const QString& category = QStringLiteral("1"))
{
    Series s;
    s.seriesId = id;
    s.name = name;
    s.categoryId = category;
    return s;
}

inline Episode episode(const QString& id, std::int64_t season, std::int64_t number, std::optional<std::int64_t> duration = std::nullopt)
{
    Episode e;
    e.id = id;
    // The title comes from the id, not from the episode number: episode("7", 1, 2) is called
    // "Episode 7".
    e.title = QStringLiteral("Episode ") + id;
    e.seasonNumber = season;
    e.episodeNumber = number;
    e.containerExtension = QStringLiteral("mkv");
    e.durationSecs = duration;
    return e;
}

inline LiveStream channel(std::optional<QString> id, const QString& name, const QString& category = QStringLiteral("1"), QStringList categories = {})
{
    LiveStream c;
    c.streamId = std::move(id);
    c.name = name;
    c.categoryId = category;
    // Not filled from the single category: a test that wants a channel listed under several
    // categories passes both.
    c.categoryIds = std::move(categories);
    return c;
}

inline WatchProgress progress(const QString& streamId, StreamType type, std::int64_t position, std::optional<std::int64_t> total,
    std::optional<QString> seriesId = std::nullopt)
{
    WatchProgress p;
    // Derived from the stream id alone, so "5" gives "p-5" for a movie and for an episode alike. A
    // test that mixes types should use different stream ids.
    p.id = QStringLiteral("p-") + streamId;
    p.accountId = QStringLiteral("acc-1");
    p.streamId = streamId;
    p.streamType = type;
    p.seriesId = std::move(seriesId);
    // duration holds the position reached and totalDuration the full length: a position of 600
    // with a total of 3600 is one sixth watched. An absent total means the length is not known.
    p.duration = position;
    p.totalDuration = total;
    return p;
}

inline ProviderAccount account(const QString& id, const QString& user = QStringLiteral("user"))
{
    // The id goes into the name and the address as well: acc-1 becomes "Panel acc-1" with an
    // address ending in /acc-1. Two ids therefore give two different endpoints even with the same
    // user. The times are fixed, so equal arguments give equal times.
    return ProviderAccount(id, QStringLiteral("Panel ") + id,
        ProviderEndpoint(user, QStringLiteral("pass"), QStringLiteral("http://panel.example/") + id, AccountSourceType::xtream),
        Instant::fromUtcFields(2026, 1, 1).value(), Instant::fromUtcFields(2026, 1, 2).value());
}

// The names of a list of items, in order.
template <class T>
QStringList namesOf(const ItemList<T>& items)
{
    QStringList names;
    // The list holds pointers, so the records behind it must still be alive and none may be null.
    for (const T* item : items) names.append(item->name);
    return names;
}

// A catalogue use case that answers what the test says, optionally held at
// its gate until the test lets it through.
class ScriptedSnapshotUseCase final : public UseCase<ProviderEndpoint, CatalogSnapshot> {
public:
    explicit ScriptedSnapshotUseCase(std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>()) : UseCase(std::move(logger)) {}

    // Unless scripted otherwise, a call succeeds with an empty catalogue.
    std::function<Result<CatalogSnapshot>(const ProviderEndpoint&)> answer = [](const ProviderEndpoint&) {
        return Result<CatalogSnapshot>::success(CatalogSnapshot());
    };
    CallGate gate;
    QStringList accountKeys;

    void answerWith(const CatalogSnapshot& snapshot)
    {
        // The snapshot is captured by value, so the test may change or drop its own afterwards.
        answer = [snapshot](const ProviderEndpoint&) { return Result<CatalogSnapshot>::success(snapshot); };
    }
    void failWith(const QString& message)
    {
        answer = [message](const ProviderEndpoint&) { return Result<CatalogSnapshot>::failure(message); };
    }

protected:
    QCoro::Task<Result<CatalogSnapshot>> execute(std::optional<ProviderEndpoint> endpoint) override
    {
        // Noted before the gate, so a test can see that a call has arrived while it is still held.
        // The endpoint is read unchecked, so callers must pass one.
        accountKeys.append(endpoint->accountKey());
        co_await gate.pass();
        // The script is read after the gate, so a test can change the answer while the call waits.
        co_return answer(*endpoint);
    }
};

// Details or a guide as the test scripts them, optionally held at its gate
// until the test lets them through; every request is kept.
template <class Request, class Value>
class ScriptedLookup final : public UseCase<Request, Value> {
public:
    ScriptedLookup() : UseCase<Request, Value>(std::make_shared<AppLogger>()) {}
    // Here an unscripted call fails, unlike the catalogue use case above, so a lookup the test did
    // not expect shows up as an error.
    std::function<Result<Value>(const Request&)> answer = [](const Request&) { return Result<Value>::failure(QStringLiteral("not scripted")); };
    std::vector<Request> requests;
    CallGate gate;

protected:
    QCoro::Task<Result<Value>> execute(std::optional<Request> request) override
    {
        // Kept before the gate as well: the size of requests tells how many lookups have begun,
        // not how many have finished.
        requests.push_back(*request);
        co_await gate.pass();
        co_return answer(*request);
    }
};

// The provider accounts, with failures a test can switch on.
class ScriptedAccounts final : public AccountRepository {
public:
    std::vector<ProviderAccount> accounts{account(QStringLiteral("acc-1"))};
    std::optional<Failure> failure;
    // Wins over failure when both are set. The two stand for different paths in the caller: an
    // exception to catch and a failed result to check.
    bool throws = false;
    int resets = 0;
    CallGate gate;

    QCoro::Task<Result<std::vector<ProviderAccount>>> getAllAccounts() override
    {
        co_await gate.pass();
        if (throws) throw AppError(QStringLiteral("account box exploded"));
        if (failure) co_return Result<std::vector<ProviderAccount>>::failure(*failure);
        // A copy goes out, so the test's list stays as it is for the next call.
        co_return Result<std::vector<ProviderAccount>>::success(std::vector<ProviderAccount>(accounts));
    }
    // This and the next methods answer without touching accounts: an added, changed or deleted
    // account does not show in getAllAccounts(). A test that needs that edits the vector itself.
    QCoro::Task<Result<ProviderAccount>> addAccount(ProviderAccount account) override { co_return Result<ProviderAccount>::success(std::move(account)); }
    QCoro::Task<Result<ProviderAccount>> updateAccount(ProviderAccount account) override { co_return Result<ProviderAccount>::success(std::move(account)); }
    QCoro::Task<Result<ProviderAccount>> markLastUsed(QString) override { co_return Result<ProviderAccount>::failure(QStringLiteral("unused")); }
    QCoro::Task<VoidResult> deleteAccount(QString) override { co_return VoidResult::success(); }
    QCoro::Task<VoidResult> resetLocalStore() override
    {
        // Counted so that a test can tell whether the caller asked for a reset; the accounts
        // themselves stay.
        ++resets;
        co_return VoidResult::success();
    }
};

// The five sources of a content browser: a plain holder standing for the
// home content, and the real user-list holders, whose states a test
// publishes after a first load (so that asking them to refresh when stale
// does not load the empty tables over the published state).
struct BrowserSources {
    // Must stay first: the controllers below are built in declaration order from its use cases,
    // logger and clock.
    UserListWorld world;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<StateHolder<HomeContentState>> content = std::make_shared<StateHolder<HomeContentState>>(HomeContentState::initial());
    std::shared_ptr<FavoritesController> favorites = std::make_shared<FavoritesController>(world.useCase<LoadFavoritesUseCase>(world.favorites),
        world.useCase<ToggleFavoriteUseCase>(world.favorites), world.getSelectedAccount, world.logger, analytics, world.clock);
    std::shared_ptr<WatchLaterController> watchLater = std::make_shared<WatchLaterController>(world.useCase<LoadWatchLaterUseCase>(world.watchLater),
        world.useCase<ToggleWatchLaterUseCase>(world.watchLater), world.getSelectedAccount, world.logger, analytics, world.clock);
    std::shared_ptr<ContinueWatchingController> continueWatching = std::make_shared<ContinueWatchingController>(
        world.useCase<LoadContinueWatchingUseCase>(world.progress), world.useCase<SaveProgressUseCase>(world.progress),
        world.useCase<RemoveProgressUseCase>(world.progress), world.getSelectedAccount, world.logger, world.clock);
    // Declared before the visibility controller, which takes it in its constructor.
    std::shared_ptr<FakeCachedCategories> cachedCategories = std::make_shared<FakeCachedCategories>();
    std::shared_ptr<CategoryVisibilityController> categoryVisibility = std::make_shared<CategoryVisibilityController>(
        world.useCase<LoadCategoryVisibilityUseCase>(world.visibility), world.useCase<SaveCategoryVisibilityUseCase>(world.visibility),
        world.getSelectedAccount, cachedCategories, world.logger, analytics);

    ContentBrowserSources sources() const { return {content, favorites, watchLater, continueWatching, categoryVisibility}; }

    // Published under acc-1, the account that progress() also writes into its entries.
    void showCatalogue(const CatalogSnapshot& snapshot) { content->emitState(HomeContentState::loaded(account(QStringLiteral("acc-1")), snapshot)); }
    void showFavorites(const QStringList& keys)
    {
        // The reload has to finish before the state is published, or its empty result would
        // replace it.
        runTask(favorites->reload());
        FavoritesLoaded loaded;
        // Sets the keys and nothing else, which is enough for marking items as favourites. A test
        // that needs more of the state uses the overload that takes it whole.
        for (const QString& key : keys) loaded.keys.insert(key);
        favorites->emitState(loaded);
    }
    void showWatchLater(const QStringList& keys)
    {
        runTask(watchLater->reload());
        WatchLaterLoaded loaded;
        for (const QString& key : keys) loaded.keys.insert(key);
        watchLater->emitState(loaded);
    }
    void showFavorites(const FavoritesLoaded& loaded)
    {
        runTask(favorites->reload());
        favorites->emitState(loaded);
    }
    void showProgress(std::vector<WatchProgress> entries)
    {
        runTask(continueWatching->reload());
        continueWatching->emitState(ContinueWatchingLoaded{std::move(entries)});
    }
    void hideCategories(const QStringList& keys)
    {
        // Starts from a fresh state, so each call replaces the hidden set: hiding "a" and then "b"
        // in two calls leaves just "b" hidden.
        CategoryVisibilityLoaded loaded;
        for (const QString& key : keys) loaded.hiddenKeys.insert(key);
        categoryVisibility->emitState(loaded);
    }
};

} // namespace tavelin::testing

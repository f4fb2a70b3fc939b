/*
 * Runs the real list repositories and use cases against service tables kept in memory, so a test
 * can see which requests were made and decide when and how they end. A request to a table goes
 * through one shared step that records its text, waits at the gate and then may throw; only after
 * that does the table read or change its rows. A failed request therefore leaves the rows as they
 * were, and a held one works on the rows as they are at its release. The world at the end wires
 * tables, guest storage, repositories and accounts together, with one clock for all time stamps.
 */
#pragma once

#include "app/catalog/lists/user_list_repositories.h"
#include "app/catalog/lists/user_list_use_cases.h"
#include "app/catalog/loading/cached_categories.h"
#include "app/core/completion.h"
#include "app/providers/accounts/account_use_cases.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/manual_clock.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace tavelin::testing {

// Holds calls while closed, until the test lets them through one by one.
class CallGate {
public:
    // Looked at only when a call arrives. Setting it back to false by hand lets new calls through
    // but leaves the held ones waiting; open() does both.
    bool closed = false;

    // Calls still held end with the gate, so their frames go too.
    ~CallGate() { open(); }

    // An open gate lets the call run on without suspending. A closed one queues a completion of
    // its own for each call, so that calls can be released singly and in the order they arrived.
    QCoro::Task<> pass()
    {
        if (!closed) co_return;
        // Shared by the queue and the waiting call, so it outlives its removal from the queue in
        // releaseOne().
        auto held = std::make_shared<Completion>();
        waiting_.push_back(held);
        auto waiter = Completion::waitFor(held);
        co_await waiter;
    }
    // Lets a test make sure that a call has really reached the gate before it releases one.
    int waitingCount() const { return static_cast<int>(waiting_.size()); }
    // Lets the oldest held call go on.
    void releaseOne()
    {
        // Needs at least one held call, since front() on an empty deque is undefined. The entry
        // leaves the queue before it is completed, so code resumed by the completion finds a queue
        // that no longer counts it.
        auto next = waiting_.front();
        waiting_.pop_front();
        next->complete();
    }
    // Releases the held calls oldest first and leaves the gate open for later ones.
    void open()
    {
        // Must come before the loop: a resumed call that makes another request would otherwise
        // queue again, and the loop might never run dry.
        closed = false;
        while (!waiting_.empty()) releaseOne();
    }

private:
    // Oldest call at the front.
    std::deque<std::shared_ptr<Completion>> waiting_;
};

// A table of the service in memory. Every call is written to `calls` as
// "<operation> <key>" before it passes the gate; a call for which `fails`
// answers true throws after the gate, as a failed request would.
class FakeTableBase {
public:
    // In order of arrival, not of completion. A held or failing call is listed too, so an empty
    // list proves that the table was never asked.
    QStringList calls;
    CallGate gate;
    // Gets the whole call text, such as "contains 7", so a test can pick out one operation by its
    // prefix or one single key. It must always hold a function, as calling an empty std::function
    // throws.
    std::function<bool(const QString& call)> fails = [](const QString&) { return false; };
    // Each table starts with a clock of its own; UserListWorld replaces it with the shared one.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Stamped on rows as they are written; changing it leaves stored rows alone.
    QString userId = QStringLiteral("user-1");

protected:
    // Callers name the call text first: g++ 12 destroys a temporary that is
    // converted inside a co_await expression twice.
    QCoro::Task<> enter(QString call)
    {
        // Noted before the wait, so a test can see a call that is still held.
        calls.append(call);
        co_await gate.pass();
        // Asked only after the release, so a test may still decide the outcome while the call
        // waits.
        if (fails(call)) throw AppError(QStringLiteral("service unavailable"));
    }
    // Counts from "row-1" within one table, so two tables can hand out the same id.
    QString newId() { return QStringLiteral("row-") + QString::number(++ids_); }

private:
    int ids_ = 0;
};

// One table for both favourites and watch later, which differ only in their item type. Parameters
// are taken by value because the call may be suspended at the gate after the caller's own values
// are gone.
template <class Item>
class FakeStreamListSource final : public StreamListSource<Item>, public FakeTableBase {
public:
    // Open to tests, which can fill or clear it without leaving a trace in `calls`. It holds the
    // rows of all accounts; the methods filter by account.
    std::vector<Item> rows;

    // Adding a stream twice is no error and makes no second row: the stored one comes back with
    // its first id and createdAt. Adding series 7 is recorded as "add series:7".
    QCoro::Task<Item> add(QString accountId, QString streamId, StreamType streamType) override
    {
        const QString call = QStringLiteral("add ") + contentItemKey(streamType, streamId);
        co_await enter(call);
        for (const Item& row : rows) {
            if (row.accountId == accountId && row.key() == contentItemKey(streamType, streamId)) co_return Item(row);
        }
        Item item;
        item.id = newId();
        item.userId = userId;
        item.accountId = accountId;
        item.streamId = streamId;
        item.streamType = streamType;
        item.createdAt = clock->now();
        rows.push_back(item);
        co_return item;
    }
    // Without a stream type, a row of whichever type matches. The type is not part of the recorded
    // text, so a check for series 7 and one for movie 7 both read "contains 7".
    QCoro::Task<bool> contains(QString accountId, QString streamId, std::optional<StreamType> streamType) override
    {
        const QString call = QStringLiteral("contains ") + streamId;
        co_await enter(call);
        for (const Item& row : rows) {
            if (row.accountId == accountId && row.streamId == streamId && (!streamType || row.streamType == *streamType)) co_return true;
        }
        co_return false;
    }
    QCoro::Task<std::vector<Item>> load(QString accountId) override
    {
        const QString call = QStringLiteral("load ") + accountId;
        co_await enter(call);
        std::vector<Item> found;
        for (const Item& row : rows) {
            if (row.accountId == accountId) found.push_back(row);
        }
        // Stable, so rows the comparison treats as equal stay in the order they were added.
        std::stable_sort(found.begin(), found.end(), [](const Item& a, const Item& b) { return compareNewestFirst(a, b); });
        co_return found;
    }
    QCoro::Task<> remove(QString accountId, QString streamId, StreamType streamType) override
    {
        const QString call = QStringLiteral("remove ") + contentItemKey(streamType, streamId);
        co_await enter(call);
        // Removing a stream that is not listed succeeds and changes nothing.
        std::erase_if(rows, [&](const Item& row) { return row.accountId == accountId && row.key() == contentItemKey(streamType, streamId); });
    }
};

// Keeps one row per account, stream type and stream id. Unlike the favourites table, a repeated
// write replaces the row's values.
class FakeContinueWatchingSource final : public ContinueWatchingSource, public FakeTableBase {
public:
    std::vector<WatchProgress> rows;

    // Inserts or replaces. Series id and total duration are taken as given, so a later save
    // without them clears the stored values. Position 0 of live stream 1 is recorded as "save
    // live:1@0".
    QCoro::Task<WatchProgress> save(QString accountId, std::int64_t duration, std::optional<QString> seriesId, QString streamId, StreamType streamType,
        std::optional<std::int64_t> totalDuration) override
    {
        const QString call = QStringLiteral("save ") + contentItemKey(streamType, streamId) + u'@' + QString::number(duration);
        co_await enter(call);
        WatchProgress entry;
        // Drawn even when an existing row's id is kept. Save one stream twice and then another:
        // the first stays "row-1", "row-2" is used up, and the other gets "row-3".
        entry.id = newId();
        entry.createdAt = clock->now();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it->accountId == accountId && it->key() == contentItemKey(streamType, streamId)) {
                // The row keeps its identity and first time across saves; only updatedAt moves on.
                entry.id = it->id;
                entry.createdAt = it->createdAt;
                rows.erase(it);
                // Erasing makes the iterator invalid, so the loop has to end here. There is at
                // most one match, as save() never leaves two.
                break;
            }
        }
        entry.userId = userId;
        entry.accountId = accountId;
        entry.streamId = streamId;
        entry.streamType = streamType;
        entry.seriesId = seriesId;
        entry.duration = duration;
        entry.totalDuration = totalDuration;
        entry.updatedAt = clock->now();
        // An updated row moves to the end, so the rows stand in the order of their last save.
        rows.push_back(entry);
        co_return entry;
    }
    QCoro::Task<std::vector<WatchProgress>> load(QString accountId) override
    {
        const QString call = QStringLiteral("load ") + accountId;
        co_await enter(call);
        std::vector<WatchProgress> found;
        for (const WatchProgress& row : rows) {
            if (row.accountId == accountId) found.push_back(row);
        }
        // Not sorted: the result is in order of last save, oldest first, and a caller that wants
        // the newest first has to sort it.
        co_return found;
    }
    // Takes several ids in one request. Ids 1 and 2 of type live are recorded as a single call,
    // "remove live:1,2".
    QCoro::Task<> remove(QString accountId, QStringList streamIds, StreamType streamType) override
    {
        const QString call = QStringLiteral("remove ") + wireText(streamType) + u':' + streamIds.join(u',');
        co_await enter(call);
        std::erase_if(rows, [&](const WatchProgress& row) { return row.accountId == accountId && row.streamType == streamType && streamIds.contains(row.streamId); });
    }
};

class FakeCategoryVisibilitySource final : public CategoryVisibilitySource, public FakeTableBase {
public:
    std::vector<CategoryVisibility> rows;

    // Updates a known category in place, so its id and position stay the same. The new state is
    // part of the recorded text, for example "save live:12=hidden".
    QCoro::Task<CategoryVisibility> save(QString accountId, QString categoryId, StreamType contentType, bool isVisible) override
    {
        const QString call = QStringLiteral("save ") + categoryVisibilityKey(contentType, categoryId) + (isVisible ? QStringLiteral("=shown") : QStringLiteral("=hidden"));
        co_await enter(call);
        for (CategoryVisibility& row : rows) {
            if (row.accountId == accountId && row.contentType == contentType && row.categoryId == categoryId) {
                row.isVisible = isVisible;
                co_return CategoryVisibility(row);
            }
        }
        rows.push_back(CategoryVisibility{newId(), userId, accountId, contentType, categoryId, isVisible});
        // Returns a copy, so later changes to the table do not reach the caller's value.
        co_return CategoryVisibility(rows.back());
    }
    QCoro::Task<std::vector<CategoryVisibility>> load(QString accountId) override
    {
        const QString call = QStringLiteral("load ") + accountId;
        co_await enter(call);
        std::vector<CategoryVisibility> found;
        for (const CategoryVisibility& row : rows) {
            if (row.accountId == accountId) found.push_back(row);
        }
        co_return found;
    }
};

// The cached category lists of the catalogue, as the holder asks for them.
class FakeCachedCategories final : public UseCase<ProviderEndpoint, CachedCategories> {
public:
    FakeCachedCategories() : UseCase(std::make_shared<AppLogger>()) {}

    // Handed out as a copy on each successful call, so a test can change it between two calls.
    CachedCategories lists;
    bool failing = false;
    QStringList accountKeys;

protected:
    QCoro::Task<Result<CachedCategories>> execute(std::optional<ProviderEndpoint> endpoint) override
    {
        // Recorded before the failure check, so failed requests count as well. A call without an
        // endpoint leaves no entry.
        if (endpoint) accountKeys.append(endpoint->accountKey());
        if (failing) co_return Result<CachedCategories>::failure(QStringLiteral("error_content_load_generic"));
        co_return Result<CachedCategories>::success(CachedCategories(lists));
    }
};

// The provider accounts; the one with the latest use is the selected one.
class FakeAccounts final : public AccountRepository {
public:
    std::vector<ProviderAccount> accounts;

    // Replaces the whole list, so no earlier account can compete for the selection. The id goes
    // into the user name and the address too, which gives different accounts different endpoints:
    // "acc-1" logs in as "user-acc-1".
    void select(const QString& id)
    {
        accounts = {ProviderAccount(id, QStringLiteral("Panel ") + id,
            ProviderEndpoint(QStringLiteral("user-") + id, QStringLiteral("pass"), QStringLiteral("http://panel.example/") + id, AccountSourceType::xtream),
            Instant::fromUtcFields(2026, 1, 1).value(), Instant::fromUtcFields(2026, 1, 2).value())};
    }
    void selectNone() { accounts.clear(); }

    QCoro::Task<Result<std::vector<ProviderAccount>>> getAllAccounts() override
    {
        co_return Result<std::vector<ProviderAccount>>::success(std::vector<ProviderAccount>(accounts));
    }
    // The write operations answer without touching `accounts`; only select(), selectNone() or the
    // test itself changes what getAllAccounts() returns.
    QCoro::Task<Result<ProviderAccount>> addAccount(ProviderAccount account) override { co_return Result<ProviderAccount>::success(std::move(account)); }
    QCoro::Task<Result<ProviderAccount>> updateAccount(ProviderAccount account) override { co_return Result<ProviderAccount>::success(std::move(account)); }
    QCoro::Task<Result<ProviderAccount>> markLastUsed(QString) override { co_return Result<ProviderAccount>::failure(QStringLiteral("unused")); }
    QCoro::Task<VoidResult> deleteAccount(QString) override { co_return VoidResult::success(); }
    QCoro::Task<VoidResult> resetLocalStore() override { co_return VoidResult::success(); }
};

// Real repositories and use cases over the fake tables, for a signed-in user
// (a guest profile that never becomes active).
struct UserListWorld {
    // Members are initialised in the order they are declared, and later ones are built from
    // earlier ones. Keep stores and tables above the repositories that receive them.
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<SecureGuestProfileStore> guestStore = std::make_shared<SecureGuestProfileStore>(secure, clock);
    // Read through the lambda below each time it is called, so a test can sign the user out after
    // construction.
    bool signedIn = true;
    // The lambda holds `this`, so the world has to stay where it was built for as long as the
    // session is used.
    std::shared_ptr<GuestSessionRepositoryImpl> guestSession =
        std::make_shared<GuestSessionRepositoryImpl>(guestStore, [this] { return signedIn; });
    // Shares its store with the guest session, so both work on the same guest data.
    std::shared_ptr<GuestUserLists> guestLists = std::make_shared<GuestUserLists>(guestStore);

    // Kept by their concrete types so that tests can reach rows, calls, gate and failures behind
    // the repositories.
    std::shared_ptr<FakeStreamListSource<FavoriteItem>> favoritesTable = std::make_shared<FakeStreamListSource<FavoriteItem>>();
    std::shared_ptr<FakeStreamListSource<WatchLaterItem>> watchLaterTable = std::make_shared<FakeStreamListSource<WatchLaterItem>>();
    std::shared_ptr<FakeContinueWatchingSource> progressTable = std::make_shared<FakeContinueWatchingSource>();
    std::shared_ptr<FakeCategoryVisibilitySource> visibilityTable = std::make_shared<FakeCategoryVisibilitySource>();

    std::shared_ptr<FavoritesRepository> favorites = std::make_shared<FavoritesRepository>(favoritesTable, guestSession, guestLists, logger);
    std::shared_ptr<WatchLaterRepository> watchLater = std::make_shared<WatchLaterRepository>(watchLaterTable, guestSession, guestLists, logger);
    std::shared_ptr<ContinueWatchingRepository> progress = std::make_shared<ContinueWatchingRepository>(progressTable, guestSession, guestLists, logger);
    std::shared_ptr<CategoryVisibilityRepository> visibility =
        std::make_shared<CategoryVisibilityRepository>(visibilityTable, guestSession, guestLists, logger);

    std::shared_ptr<FakeAccounts> accounts = std::make_shared<FakeAccounts>();
    std::shared_ptr<GetSelectedAccount> getSelectedAccount = std::make_shared<GetSelectedAccount>(accounts, logger);

    // Puts the tables on the clock that the guest store already uses, so moving `clock` moves
    // every new time stamp. The tables read their clock only when a row is written, so swapping it
    // here is early enough.
    UserListWorld()
    {
        for (FakeTableBase* table : std::initializer_list<FakeTableBase*>{favoritesTable.get(), watchLaterTable.get(), progressTable.get(), visibilityTable.get()}) {
            table->clock = clock;
        }
        accounts->select(QStringLiteral("acc-1"));
    }

    // The caller names the use case type; the repository type is deduced from the argument.
    template <class UseCaseType, class Repository>
    std::shared_ptr<UseCaseType> useCase(const std::shared_ptr<Repository>& repository)
    {
        return std::make_shared<UseCaseType>(repository, logger);
    }
};

} // namespace tavelin::testing

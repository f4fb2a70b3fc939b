/*
 * Copies guest accounts and their lists to the service one account at a time, then drops each
 * copied account from the guest profile. The removal comes last, so a stop before it leaves the
 * source in place. Inside the loop a failure comes back as an empty optional or a failed result
 * and marks only that account. A later run may meet entries already written: favourites and watch
 * later are checked before they are added, while progress and category choices are simply saved
 * again.
 */
#include "app/catalog/migration/migrate_guest_data.h"

namespace tavelin {

std::optional<ProviderAccount> findMatchingRemoteAccount(const std::vector<ProviderAccount>& accounts, const ProviderAccount& guestAccount)
{
    // Only the account key is compared, not the id, because the guest profile and the service
    // number their accounts separately.
    const QString& key = guestAccount.endpoint().accountKey();
    for (const ProviderAccount& account : accounts) {
        // The first match wins and is returned as a copy, so it stays valid when the caller's list
        // is replaced later.
        if (account.endpoint().accountKey() == key) return account;
    }
    return std::nullopt;
}

MigrateGuestData::MigrateGuestData(std::shared_ptr<GuestSessionRepository> guestSession, std::shared_ptr<GuestUserLists> guestLists,
    std::shared_ptr<SecureGuestProfileStore> guestStore, std::shared_ptr<AccountRepository> accounts, std::shared_ptr<FavoritesRepository> favorites,
    std::shared_ptr<WatchLaterRepository> watchLater, std::shared_ptr<ContinueWatchingRepository> continueWatching,
    std::shared_ptr<CategoryVisibilityRepository> categoryVisibility, std::shared_ptr<AppLogger> logger)
    : UseCase(std::move(logger)), guestSession_(std::move(guestSession)), guestLists_(std::move(guestLists)), guestStore_(std::move(guestStore)),
      accounts_(std::move(accounts)), favorites_(std::move(favorites)), watchLater_(std::move(watchLater)),
      continueWatching_(std::move(continueWatching)), categoryVisibility_(std::move(categoryVisibility))
{
}

QCoro::Task<Result<GuestMigrationResult>> MigrateGuestData::execute(std::optional<NoParams>)
{
    const Result<std::vector<ProviderAccount>> guestAccounts = co_await guestSession_->loadGuestAccounts();
    // A failed result without an error of its own still gives the caller a default Failure.
    if (!guestAccounts.isSuccess()) co_return Result<GuestMigrationResult>::failure(guestAccounts.error().value_or(Failure()));
    const Result<std::vector<ProviderAccount>> serviceAccounts = co_await accounts_->getAllAccounts();
    if (!serviceAccounts.isSuccess()) co_return Result<GuestMigrationResult>::failure(serviceAccounts.error().value_or(Failure()));

    // A copy of its own, because serviceAccountFor replaces it after creating an account. Later
    // guest accounts are then matched against the fresh list: two guest accounts with the same key
    // lead to one creation, and the second finds what the first made.
    std::vector<ProviderAccount> matchList = *serviceAccounts.value();
    GuestMigrationResult result;
    for (const ProviderAccount& guestAccount : *guestAccounts.value()) {
        // Both arguments are passed by reference; they live in this coroutine, which waits here
        // until the call is done.
        const std::optional<ProviderAccount> serviceAccount = co_await serviceAccountFor(guestAccount, matchList);
        if (!serviceAccount) {
            result.failedGuestAccountIds.append(guestAccount.id());
            continue;
        }
        auto moving = migrateAccountItems(guestAccount, serviceAccount->id());
        const std::optional<int> moved = co_await std::move(moving);
        // An empty optional means a failure, while zero is a success: an account with no entries,
        // or with only favourites and watch-later entries the service has already, still goes on
        // to the removal.
        if (!moved) {
            result.failedGuestAccountIds.append(guestAccount.id());
            continue;
        }
        auto removing = removeFromProfile(guestAccount.id());
        const VoidResult removed = co_await std::move(removing);
        if (!removed.isSuccess()) {
            // Its entries are on the service already; the next move writes them again over themselves.
            result.failedGuestAccountIds.append(guestAccount.id());
            continue;
        }
        // Counted only after the removal has succeeded, so entries written for an account that
        // ends up as failed are not in the total.
        result.movedItemCount += *moved;
        result.migratedAccountCount += 1;
    }
    co_return Result<GuestMigrationResult>::success(std::move(result));
}

QCoro::Task<std::optional<ProviderAccount>> MigrateGuestData::serviceAccountFor(const ProviderAccount& guestAccount,
    std::vector<ProviderAccount>& matchList)
{
    if (auto found = findMatchingRemoteAccount(matchList, guestAccount)) co_return found;
    // The service gives the new account an id of its own, so it is found again in a fresh list.
    auto adding = accounts_->addAccount(guestAccount);
    const Result<ProviderAccount> added = co_await std::move(adding);
    // A failed creation is not told apart from a failed reload below; the caller sees no account
    // in both cases and lists the guest account as failed.
    if (!added.isSuccess()) co_return std::nullopt;
    const Result<std::vector<ProviderAccount>> reloaded = co_await accounts_->getAllAccounts();
    if (!reloaded.isSuccess()) co_return std::nullopt;
    matchList = *reloaded.value();
    // May still be empty when the fresh list holds no account with the same key, and the guest
    // account then counts as failed.
    co_return findMatchingRemoteAccount(matchList, guestAccount);
}

// Writes the lists in a fixed order and stops at the first failure. With 5 favourites of which 2
// are present already, no watch-later entries, 4 progress entries and 1 category choice, it
// returns 3 + 0 + 4 + 1 = 8.
QCoro::Task<std::optional<int>> MigrateGuestData::migrateAccountItems(ProviderAccount guestAccount, QString serviceAccountId)
{
    const QString guestId = guestAccount.id();
    int written = 0;

    // Favourites and watch later: an entry the service account has already
    // is skipped and not counted. An entry is the same entry only with its
    // type: a series and a movie may share a stream id on a panel.
    for (const auto copy : {&MigrateGuestData::copyFavorites, &MigrateGuestData::copyWatchLater}) {
        auto copying = (this->*copy)(guestId, serviceAccountId);
        const std::optional<int> copied = co_await std::move(copying);
        if (!copied) co_return std::nullopt;
        written += *copied;
    }

    const auto progress = co_await guestLists_->loadGuestProgress(guestId);
    if (!progress.isSuccess()) co_return std::nullopt;
    // There is no check for an existing entry here, unlike in the two lists above: each one is
    // saved and counted, so a repeated move counts it again.
    for (const WatchProgress& entry : *progress.value()) {
        auto saving = continueWatching_->save(serviceAccountId, entry.duration, entry.seriesId, entry.streamId, entry.streamType, entry.totalDuration);
        const Result<WatchProgress> saved = co_await std::move(saving);
        if (!saved.isSuccess()) co_return std::nullopt;
        ++written;
    }

    const auto visibility = co_await guestLists_->loadGuestCategoryVisibility(guestId);
    if (!visibility.isSuccess()) co_return std::nullopt;
    // Also saved without a check, so the guest's choice is sent even when the service account has
    // one for the same category.
    for (const CategoryVisibility& choice : *visibility.value()) {
        const Result<CategoryVisibility> saved =
            co_await categoryVisibility_->save(serviceAccountId, choice.categoryId, choice.contentType, choice.isVisible);
        if (!saved.isSuccess()) co_return std::nullopt;
        ++written;
    }
    co_return written;
}

namespace {

// Shared by both stream lists: Item is the entry type, Repository the service side, which has to
// offer contains and add with these arguments. The ids are taken by value because they are used
// again after each wait.
template <class Item, class Repository>
QCoro::Task<std::optional<int>> copyStreamList(GuestUserLists& guestLists, const GuestStreamList& list, Repository& service, QString guestId,
    QString serviceAccountId)
{
    const Result<std::vector<Item>> entries = co_await guestLists.loadGuestStreamItems<Item>(list, guestId);
    if (!entries.isSuccess()) co_return std::nullopt;
    int written = 0;
    for (const Item& item : *entries.value()) {
        const Result<bool> present = co_await service.contains(serviceAccountId, item.streamId, item.streamType);
        // A check that failed ends the copy rather than counting as "not present", so no entry is
        // added on an unknown answer.
        if (!present.isSuccess()) co_return std::nullopt;
        if (*present.value()) continue;
        const Result<Item> added = co_await service.add(serviceAccountId, item.streamId, item.streamType);
        if (!added.isSuccess()) co_return std::nullopt;
        ++written;
    }
    co_return written;
}

} // namespace

// Not a coroutine itself: it picks the types, list and repository and returns the template's task.
// The entry type and the list have to belong together, as the template reads the list's entries as
// that type.
QCoro::Task<std::optional<int>> MigrateGuestData::copyFavorites(QString guestId, QString serviceAccountId)
{
    return copyStreamList<FavoriteItem>(*guestLists_, GuestStreamList::favorites(), *favorites_, std::move(guestId), std::move(serviceAccountId));
}

// The watch-later counterpart of copyFavorites; only the entry type, the guest list and the
// service repository differ.
QCoro::Task<std::optional<int>> MigrateGuestData::copyWatchLater(QString guestId, QString serviceAccountId)
{
    return copyStreamList<WatchLaterItem>(*guestLists_, GuestStreamList::watchLater(), *watchLater_, std::move(guestId), std::move(serviceAccountId));
}

// Called by execute only after all of the account's lists were written, since it takes away the
// source they were read from.
QCoro::Task<VoidResult> MigrateGuestData::removeFromProfile(QString guestAccountId)
{
    // A local copy of the pointer lets the lambda capture the store itself instead of this object.
    std::shared_ptr<SecureGuestProfileStore> store = guestStore_;
    return GuestSessionRepositoryImpl::runGuardedVoid(QStringLiteral("Failed to clear migrated guest source"), [store, guestAccountId]() -> QCoro::Task<> {
        // The removal is handed over as a change to the profile the store passes in, so it does
        // not work on the account list that execute loaded before the copying began.
        std::function<bool(GuestProfile&)> change = [guestAccountId](GuestProfile& profile) {
            GuestSessionRepositoryImpl::removeAccountFrom(profile, guestAccountId);
            return true;
        };
        co_await store->update<bool>(std::move(change));
    });
}

} // namespace tavelin

#pragma once

#include "app/catalog/lists/guest_user_lists.h"
#include "app/catalog/lists/user_list_repositories.h"
#include "app/core/use_case.h"
#include "app/providers/accounts/account_repository.h"
#include "app/users/guest/guest_session_repository.h"
#include "app/users/guest/secure_guest_profile_store.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// How far a move of the guest's data into the account got.
struct GuestMigrationResult {
    // Guest accounts fully moved and gone from the guest profile.
    int migratedAccountCount = 0;
    // User-list entries written to the service for those accounts.
    int movedItemCount = 0;
    // Guest accounts that could not be moved, in the order they were tried;
    // they stay in the guest profile with all their entries.
    QStringList failedGuestAccountIds;

    bool isComplete() const { return failedGuestAccountIds.isEmpty(); }
    bool operator==(const GuestMigrationResult&) const = default;
};

// The service account that is the same as the guest account: the same
// source type, user name and address as the account key reads them (so an
// address the service stores in another spelling still matches).
std::optional<ProviderAccount> findMatchingRemoteAccount(const std::vector<ProviderAccount>& accounts, const ProviderAccount& guestAccount);

// Moves the guest's provider accounts and their user lists into the
// signed-in user's account on the service, account by account, without
// rolling back: each guest account is found on the service (or created
// there), its favourites, watch-later, continue-watching and category
// choices are written to it, and only then is it removed from the guest
// profile. Only the two first loads fail the whole move; anything later
// keeps that one guest account in the profile and lists it as failed.
class MigrateGuestData final : public UseCase<NoParams, GuestMigrationResult> {
public:
    MigrateGuestData(std::shared_ptr<GuestSessionRepository> guestSession, std::shared_ptr<GuestUserLists> guestLists,
        std::shared_ptr<SecureGuestProfileStore> guestStore, std::shared_ptr<AccountRepository> accounts,
        std::shared_ptr<FavoritesRepository> favorites, std::shared_ptr<WatchLaterRepository> watchLater,
        std::shared_ptr<ContinueWatchingRepository> continueWatching, std::shared_ptr<CategoryVisibilityRepository> categoryVisibility,
        std::shared_ptr<AppLogger> logger);

    // The entries written to the service account, or none at the first
    // load or write that failed (what was written before stays written).
    QCoro::Task<std::optional<int>> migrateAccountItems(ProviderAccount guestAccount, QString serviceAccountId);

protected:
    QCoro::Task<Result<GuestMigrationResult>> execute(std::optional<NoParams>) override;

private:
    // The service account for the guest account, creating it when the
    // service has none yet; the match list is reloaded after a creation.
    QCoro::Task<std::optional<ProviderAccount>> serviceAccountFor(const ProviderAccount& guestAccount, std::vector<ProviderAccount>& matchList);
    QCoro::Task<VoidResult> removeFromProfile(QString guestAccountId);
    QCoro::Task<std::optional<int>> copyFavorites(QString guestId, QString serviceAccountId);
    QCoro::Task<std::optional<int>> copyWatchLater(QString guestId, QString serviceAccountId);

    std::shared_ptr<GuestSessionRepository> guestSession_;
    std::shared_ptr<GuestUserLists> guestLists_;
    std::shared_ptr<SecureGuestProfileStore> guestStore_;
    std::shared_ptr<AccountRepository> accounts_;
    std::shared_ptr<FavoritesRepository> favorites_;
    std::shared_ptr<WatchLaterRepository> watchLater_;
    std::shared_ptr<ContinueWatchingRepository> continueWatching_;
    std::shared_ptr<CategoryVisibilityRepository> categoryVisibility_;
};

} // namespace tavelin

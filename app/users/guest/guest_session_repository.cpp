/*
 * Carries out the guest session operations as small functions handed to the profile store: readers
 * get a const profile, changes get one they edit in place. Each asynchronous operation wraps its
 * store call in runGuarded or runGuardedVoid, which turn a throw into a failure Result, so code
 * inside the work may throw freely. Accounts are matched by their "id", user-list entries by their
 * "account_id".
 */
#include "app/users/guest/guest_session_repository.h"

#include "app/core/type_name.h"

#include <algorithm>

// The profile readers and changes are named before they are awaited: g++ 12
// destroys a lambda temporary inside a co_await expression twice.

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("GuestSessionRepositoryImpl");

// An entry whose account_id is missing or not a text belongs to no account, so deleting an account
// leaves it in place.
bool belongsTo(const json::object& entry, const QString& accountId)
{
    const auto* id = entry.if_contains("account_id");
    return id && id->is_string() && fromJsonString(id->get_string()) == accountId;
}

bool hasId(const json::object& entry, const QString& id)
{
    const auto* value = entry.if_contains("id");
    return value && value->is_string() && fromJsonString(value->get_string()) == id;
}

} // namespace

GuestSessionRepositoryImpl::GuestSessionRepositoryImpl(std::shared_ptr<SecureGuestProfileStore> store, std::function<bool()> isSignedIn)
    : store_(std::move(store)), isSignedIn_(std::move(isSignedIn))
{
}

// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null, so this is
// called from a catch block, where current_exception() holds the error.
void GuestSessionRepositoryImpl::logGuardFailure(const QString& failureText, std::exception_ptr error)
{
    QString type = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Through the reference, typeid gives the type actually thrown, not std::exception.
        type = demangledTypeName(typeid(e));
    } catch (...) {
        // Not an exception class: the text above names it.
    }
    AppLogger().logCritical(failureText + QStringLiteral(": ") + type, kTag);
}

// The text and the work are taken by value and so live in this coroutine's frame. That matters for
// work, since a lambda coroutine reaches its captures through the lambda object, which must exist
// until the task ends.
QCoro::Task<VoidResult> GuestSessionRepositoryImpl::runGuardedVoid(QString failureText, std::function<QCoro::Task<>()> work)
{
    bool failed = false;
    try {
        co_await work();
    } catch (...) {
        failed = true;
        logGuardFailure(failureText, std::current_exception());
    }
    co_return failed ? VoidResult::failure(failureText) : VoidResult::success();
}

void GuestSessionRepositoryImpl::removeAccountFrom(GuestProfile& profile, const QString& accountId)
{
    std::erase_if(profile.accounts, [&](const json::object& entry) { return hasId(entry, accountId); });
    // Pointers make the loop edit the profile's own lists instead of copies.
    for (auto* list : {&profile.favorites, &profile.watchLater, &profile.continueWatching, &profile.categoryVisibility}) {
        std::erase_if(*list, [&](const json::object& entry) { return belongsTo(entry, accountId); });
    }
}

QCoro::Task<Result<bool>> GuestSessionRepositoryImpl::isGuestSession()
{
    return runGuarded<bool>(QStringLiteral("Failed to read guest session"), [this]() -> QCoro::Task<bool> {
        // With a user signed in the answer is false without touching the store, so an unreadable
        // profile cannot fail it.
        if (isSignedIn_()) co_return false;
        std::function<bool(const GuestProfile&)> read = [](const GuestProfile& profile) { return profile.active; };
        co_return co_await store_->read<bool>(std::move(read));
    });
}

bool GuestSessionRepositoryImpl::isGuestSessionNow() const
{
    return !isSignedIn_() && store_->lastKnownActive();
}

QCoro::Task<VoidResult> GuestSessionRepositoryImpl::startGuestSession()
{
    return runGuardedVoid(QStringLiteral("Failed to start guest session"), [this]() -> QCoro::Task<> {
        // The assignment's value only serves as the bool the change has to return; it is not
        // looked at. The same holds for the false in endGuestSession, which does not mean failure.
        std::function<bool(GuestProfile&)> change = [](GuestProfile& profile) { return profile.active = true; };
        co_await store_->update<bool>(std::move(change));
    });
}

QCoro::Task<VoidResult> GuestSessionRepositoryImpl::endGuestSession()
{
    return runGuardedVoid(QStringLiteral("Failed to end guest session"), [this]() -> QCoro::Task<> {
        std::function<bool(GuestProfile&)> change = [](GuestProfile& profile) { return profile.active = false; };
        co_await store_->update<bool>(std::move(change));
    });
}

QCoro::Task<VoidResult> GuestSessionRepositoryImpl::discardGuestData()
{
    return runGuardedVoid(QStringLiteral("Failed to discard guest data"), [this]() -> QCoro::Task<> {
        std::function<bool(GuestProfile&)> change = [](GuestProfile& profile) {
            GuestProfile emptied = GuestProfile::empty();
            // The flag is carried over before the old profile is replaced; otherwise discarding
            // the data would also end the session.
            emptied.active = profile.active;
            profile = std::move(emptied);
            return true;
        };
        co_await store_->update<bool>(std::move(change));
    });
}

QCoro::Task<Result<bool>> GuestSessionRepositoryImpl::hasGuestData()
{
    return runGuarded<bool>(QStringLiteral("Failed to inspect guest data"), [this]() -> QCoro::Task<bool> {
        // Only accounts count: a profile with favorites but no account reports no guest data.
        std::function<bool(const GuestProfile&)> read = [](const GuestProfile& profile) { return !profile.accounts.empty(); };
        co_return co_await store_->read<bool>(std::move(read));
    });
}

QCoro::Task<Result<std::vector<ProviderAccount>>> GuestSessionRepositoryImpl::loadGuestAccounts()
{
    using Accounts = std::vector<ProviderAccount>;
    return runGuarded<Accounts>(QStringLiteral("Failed to load guest accounts"), [this]() -> QCoro::Task<Accounts> {
        std::function<Accounts(const GuestProfile&)> read = [](const GuestProfile& profile) {
            Accounts read;
            for (const auto& entry : profile.accounts) {
                try {
                    // Only an AppError skips the entry; any other exception leaves the reader and
                    // fails the whole load.
                    read.push_back(guestAccountFromJson(entry));
                } catch (const AppError& error) {
                    // One damaged entry must not hide the guest's other accounts.
                    AppLogger().logError(QStringLiteral("Skipped an unreadable guest account: ") + error.text(), kTag);
                }
            }
            return read;
        };
        Accounts accounts = co_await store_->read<Accounts>(std::move(read));
        // Stable, so accounts with equal times keep their stored order: A at 10:00, B at 12:00 and
        // C at 10:00 come out as B, A, C.
        std::stable_sort(accounts.begin(), accounts.end(),
            [](const ProviderAccount& a, const ProviderAccount& b) { return a.createdAt().isAfter(b.createdAt()); });
        co_return accounts;
    });
}

QCoro::Task<Result<ProviderAccount>> GuestSessionRepositoryImpl::saveGuestAccount(ProviderAccount account)
{
    return runGuarded<ProviderAccount>(QStringLiteral("Failed to save guest account"), [this, account]() -> QCoro::Task<ProviderAccount> {
        std::function<ProviderAccount(GuestProfile&)> change = [account](GuestProfile& profile) {
            // Saving under a known id replaces the entry. The old one is removed first, since
            // erasing after the push would take the new one too. The replacement goes to the end
            // and holds only the keys guestAccountToJson writes; the user lists are not touched.
            std::erase_if(profile.accounts, [&](const json::object& entry) { return hasId(entry, account.id()); });
            profile.accounts.push_back(guestAccountToJson(account));
            return account;
        };
        co_return co_await store_->update<ProviderAccount>(std::move(change));
    });
}

QCoro::Task<Result<ProviderAccount>> GuestSessionRepositoryImpl::selectGuestAccount(QString accountId)
{
    return runGuarded<ProviderAccount>(QStringLiteral("Failed to select guest account"), [this, accountId]() -> QCoro::Task<ProviderAccount> {
        // Taken before the update is requested, so the stamp shows when the account was selected,
        // not when the store got to the change.
        const Instant now = store_->now();
        std::function<ProviderAccount(GuestProfile&)> change = [accountId, now](GuestProfile& profile) {
            auto entry = std::find_if(profile.accounts.begin(), profile.accounts.end(),
                [&](const json::object& candidate) { return hasId(candidate, accountId); });
            // Callers see only the general failure text; the log gets the type of this error, not
            // its message.
            if (entry == profile.accounts.end()) throw StateError(QStringLiteral("Guest account not found"));
            // UTC with "Z": a zone-less local time orders wrongly across a
            // change of time zone or daylight saving time.
            (*entry)["last_used_at"] = toJsonString(now.toUtc().toIso8601());
            // Reading the entry back gives the caller the account with its new stamp. An entry
            // that cannot be read throws here, and the selection fails.
            return guestAccountFromJson(*entry);
        };
        co_return co_await store_->update<ProviderAccount>(std::move(change));
    });
}

QCoro::Task<VoidResult> GuestSessionRepositoryImpl::deleteGuestAccount(QString accountId)
{
    return runGuardedVoid(QStringLiteral("Failed to delete guest account"), [this, accountId]() -> QCoro::Task<> {
        std::function<bool(GuestProfile&)> change = [accountId](GuestProfile& profile) {
            // An unknown id matches nothing, and the deletion still succeeds.
            removeAccountFrom(profile, accountId);
            return true;
        };
        co_await store_->update<bool>(std::move(change));
    });
}

} // namespace tavelin

/*
 * Serves a guest's accounts from the guest repository and a signed-in user's from the remote
 * service, with a local store as that user's copy. Reads run from getAllAccounts through load to
 * sync, which brings the local store in line with the service's rows, or answers from the store
 * when the service fails. Add, update, delete and last-used changes run inside mutate: they settle
 * the guest question first, then call the service, then touch the local copy. Both directions
 * share the kept list and the change counter, which together keep a load that began before a
 * change from bringing an outdated list back.
 */
#include "app/providers/accounts/account_repository_impl.h"

#include <algorithm>

// Lambdas and braced values are named before they are awaited: g++ 12
// destroys such a temporary inside a co_await expression twice.

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("AccountRepositoryImpl");

void logTagged(const QString& text) { AppLogger().logError(text, kTag); }
void logUntagged(const QString& text) { AppLogger().logIf(text); }

// Copies just the base record fields; what RemoteAccountRow adds to them does not reach the local
// store.
CachedAccount cachedOf(const RemoteAccountRow& row) { return CachedAccount{static_cast<const AccountRecordFields&>(row)}; }

// Carries the error of a failed guest check over to another result type. The fixed text is used
// only when that result holds no error.
template <class T>
Result<T> failureOf(const Result<bool>& failed)
{
    return Result<T>::failure(failed.error().value_or(Failure(QStringLiteral("Failed to read guest session"))));
}

} // namespace

AccountRepositoryImpl::AccountRepositoryImpl(std::shared_ptr<SecureAccountStore> local, std::shared_ptr<BackendAccountSource> remote,
    std::shared_ptr<GuestSessionRepository> guest, std::function<std::optional<QString>()> currentUserId, std::shared_ptr<Clock> clock)
    : local_(std::move(local)), remote_(std::move(remote)), guest_(std::move(guest)), currentUserId_(std::move(currentUserId)),
      clock_(std::move(clock))
{
}

// The two steps cover two moments: the reset drops a list that is already kept, and the counter
// stops a load still running from keeping its result afterwards.
void AccountRepositoryImpl::invalidate()
{
    ++changeCounter_;
    kept_.reset();
}

QCoro::Task<Result<AccountRepositoryImpl::Accounts>> AccountRepositoryImpl::getAllAccounts()
{
    // The user is compared at each call, so after a sign-out or a change of user the old list no
    // longer matches. A list kept at 10:00:00 answers until just before 10:00:20; at exactly 20 s
    // a new load starts.
    if (kept_ && currentUserId_() == kept_->userId && clock_->now().microsecondsSince(kept_->keptAt) < kKeepMicros) {
        co_return Result<Accounts>::success(kept_->accounts);
    }
    std::function<QCoro::Task<Result<Accounts>>()> start = [this] { return load(); };
    co_return co_await loadInFlight_.run(std::move(start));
}

QCoro::Task<Result<AccountRepositoryImpl::Accounts>> AccountRepositoryImpl::load()
{
    // Counter and user are noted before the first wait and compared after it. If the counter is 4
    // here and an add runs meanwhile, it stands at 6 afterwards, and the result is not kept.
    // Failures and loads without a user id are not kept either, so the next call asks again.
    const int counter = changeCounter_;
    const std::optional<QString> userId = currentUserId_();
    Result<Accounts> result = co_await sync();
    // A load that a change or another user overtook is handed out, not kept.
    if (userId && result.isSuccess() && counter == changeCounter_ && currentUserId_() == userId) {
        // The age counts from the end of the load, so a slow answer does not use up part of the 20
        // s.
        kept_ = Kept{*result.value(), clock_->now(), *userId};
    }
    co_return result;
}

// Works against one snapshot of the local store, read at the start. The rows are changed in place
// because sync builds its answer from them, so a newer local stamp reaches the caller as well.
// Storage exceptions pass through to sync, which goes on with the rows.
QCoro::Task<std::vector<AccountRepositoryImpl::PendingStamp>> AccountRepositoryImpl::copyIntoLocal(const QString& userId,
    std::vector<RemoteAccountRow>& rows)
{
    const std::vector<CachedAccount> cached = co_await local_->readAll(userId);
    for (const CachedAccount& account : cached) {
        // An account the service no longer lists must leave the local store too, or it would
        // reappear whenever the list is answered from there.
        const bool kept = std::any_of(rows.begin(), rows.end(), [&](const RemoteAccountRow& row) { return row.id == account.id; });
        if (!kept) co_await local_->remove(userId, account.id);
    }
    std::vector<PendingStamp> pending;
    for (RemoteAccountRow& row : rows) {
        const auto same = std::find_if(cached.begin(), cached.end(), [&](const CachedAccount& account) { return account.id == row.id; });
        // The service wins, except for a last-used stamp the service never
        // got (the account was chosen while it could not be reached): the
        // newer stamp stays and is sent again.
        if (same != cached.end() && isNewerStamp(same->lastUsedAt, row.lastUsedAt)) {
            row.lastUsedAt = same->lastUsedAt;
            pending.push_back(PendingStamp{row.id, *row.lastUsedAt});
        }
        const CachedAccount fresh = cachedOf(row);
        // Skips the write when nothing differs. A newer local stamp was put into the row above, so
        // that stamp alone causes no write; a stamp that differs within the tolerance is
        // overwritten with the service's.
        if (same != cached.end() && serializeJson(same->toJson()) == serializeJson(fresh.toJson())) continue;
        co_await local_->save(userId, fresh);
    }
    co_return pending;
}

// With a local stamp of 12:00:05.300, a remote one of 12:00:05.000 is 0.3 s older and counts as
// the same, while 12:00:04.300 is a full second older and makes the local one newer. Without a
// local stamp there is nothing to send; without a remote one the local stamp counts as newer.
bool AccountRepositoryImpl::isNewerStamp(const std::optional<Instant>& local, const std::optional<Instant>& remote)
{
    if (!local) return false;
    if (!remote) return true;
    // A service that keeps fewer digits hands the same stamp back a little
    // earlier; that is not a newer choice.
    return local->microsecondsSince(*remote) >= kStampToleranceMicros;
}

// Takes the stamps by value so that they live in the coroutine across its waits. They go out one
// after another, and an unsuccessful response does not stop the rest.
QCoro::Task<> AccountRepositoryImpl::sendStampsAgain(std::vector<PendingStamp> stamps)
{
    for (const PendingStamp& stamp : stamps) {
        const ApiResponse<NoData> sent = co_await remote_->updateLastUsed(stamp.accountId, stamp.at);
        // The local copy keeps the stamp, so the next sync tries again.
        if (!sent.success) {
            logTagged(QStringLiteral("Last-used stamp made offline not sent again yet: ") + (sent.error ? sent.error->message() : QString()));
        }
    }
}

QCoro::Task<> AccountRepositoryImpl::cacheAfterRemoteWrite(ProviderAccount account, QString failurePrefix)
{
    // The service has the account; a local copy that cannot be written, for
    // whatever reason, is only logged (a failure here would make the user
    // try again and the service hold the account twice), and the next sync
    // writes it again.
    const auto userId = currentUserId_();
    // The user is asked for again after the service call; with nobody signed in by then, there is
    // no store entry to write to.
    if (!userId) co_return;
    try {
        co_await local_->save(*userId, CachedAccount::fromAccount(account));
    } catch (const std::exception& error) {
        logTagged(failurePrefix + describeException(error));
    }
}

// The fallback for a service that answered without success. A store that reads well but holds
// nothing still gives a successful empty list; only a failed read becomes a failure.
QCoro::Task<Result<AccountRepositoryImpl::Accounts>> AccountRepositoryImpl::localAccounts(const QString& userId)
{
    // Nothing else answered: a local copy that cannot be read is a storage
    // failure, never an empty list the user would take for "no accounts".
    SecureStorageFailure failure(SecureStorageFailureReason::unavailable);
    QString problem;
    try {
        const std::vector<CachedAccount> cached = co_await local_->readAll(userId);
        Accounts accounts;
        for (const CachedAccount& account : cached) accounts.push_back(ProviderAccount::fromRecord(account));
        co_return Result<Accounts>::success(std::move(accounts));
    } catch (const SecureStorageException& error) {
        // Replaces the default reason with the store's own; other exceptions leave it at
        // unavailable.
        failure = error.failure();
        problem = error.text();
    } catch (const std::exception& error) {
        problem = describeException(error);
    }
    logTagged(QStringLiteral("Remote and local accounts both unavailable: ") + problem);
    co_return Result<Accounts>::failure(failure);
}

// The guest check comes first because a guest's list must not touch the service or the local
// store. Having neither a guest session nor a user is a success with no accounts, not a failure.
QCoro::Task<Result<AccountRepositoryImpl::Accounts>> AccountRepositoryImpl::sync()
{
    const Result<bool> guest = co_await guest_->isGuestSession();
    if (!guest.isSuccess()) co_return failureOf<Accounts>(guest);
    if (*guest.value()) co_return co_await guest_->loadGuestAccounts();
    const std::optional<QString> userId = currentUserId_();
    if (!userId) co_return Result<Accounts>::success(Accounts());

    QString firstError;
    try {
        ApiResponse<std::vector<RemoteAccountRow>> remote = co_await remote_->getMyAccounts();
        // An unsuccessful response does not throw, so it is handled here; the code after the outer
        // try is for exceptions.
        if (!remote.success) co_return co_await localAccounts(*userId);
        std::vector<RemoteAccountRow> rows = std::move(*remote.data);
        std::vector<PendingStamp> pending;
        // This inner try keeps a storage error away from the outer handler, which would discard
        // the service's rows and turn to the very store that just failed.
        try {
            pending = co_await copyIntoLocal(*userId, rows);
        } catch (const std::exception& error) {
            logTagged(QStringLiteral("Local account cache unavailable, remote result still used: ") + describeException(error));
        }
        // Runs after the copying, when the local store already holds these stamps, so an
        // unsuccessful send loses nothing.
        if (!pending.empty()) co_await sendStampsAgain(std::move(pending));
        Accounts accounts;
        for (const RemoteAccountRow& row : rows) accounts.push_back(ProviderAccount::fromRecord(row));
        co_return Result<Accounts>::success(std::move(accounts));
    } catch (const std::exception& error) {
        // Only the text is taken out: C++ does not allow co_await inside a handler, so the local
        // read has to follow after the try block.
        firstError = describeException(error);
    }
    logUntagged(QStringLiteral("Error getting all accounts: ") + firstError);
    try {
        const std::vector<CachedAccount> cached = co_await local_->readAll(*userId);
        Accounts accounts;
        for (const CachedAccount& account : cached) accounts.push_back(ProviderAccount::fromRecord(account));
        co_return Result<Accounts>::success(std::move(accounts));
    } catch (const SecureStorageException& error) {
        co_return Result<Accounts>::failure(error.failure());
    } catch (const std::exception&) {
        // Reports the first error, the one that led to this fallback; a storage exception above
        // gives its own failure instead.
        co_return Result<Accounts>::failure(QStringLiteral("Failed to get accounts: ") + firstError);
    }
}

QCoro::Task<Result<ProviderAccount>> AccountRepositoryImpl::addAccount(ProviderAccount account)
{
    using R = Result<ProviderAccount>;
    // This function is no coroutine: it hands back the task of mutate. The lambda moves into the
    // std::function that mutate holds until the change is done, and its captures live there, hence
    // the copy of the account. The repository itself is captured as a bare pointer and must
    // outlive the task.
    return mutate<R>([this, account]() -> QCoro::Task<R> {
        try {
            const Result<bool> guest = co_await guest_->isGuestSession();
            if (!guest.isSuccess()) co_return failureOf<ProviderAccount>(guest);
            if (*guest.value()) co_return co_await guest_->saveGuestAccount(account);
            const ApiResponse<NoData> created = co_await remote_->createAccount(RemoteAccountRow::fromAccount(account));
            if (!created.success) {
                const QString reason = created.error ? created.error->message() : QStringLiteral("Remote save failed");
                logTagged(QStringLiteral("Remote saveAccount failed: ") + reason);
                co_return R::failure(QStringLiteral("Failed to save account: ") + reason);
            }
            // Storage exceptions are dealt with inside this call, so the add still succeeds. The
            // caller gets the account as it was passed in, because the service's answer carries no
            // data.
            co_await cacheAfterRemoteWrite(account, QStringLiteral("Account saved remotely but not cached locally: "));
            co_return R::success(account);
        } catch (const std::exception& error) {
            logUntagged(QStringLiteral("Error saving account: ") + describeException(error));
            co_return R::failure(QStringLiteral("Failed to save account: ") + describeException(error));
        }
    });
}

QCoro::Task<Result<ProviderAccount>> AccountRepositoryImpl::updateAccount(ProviderAccount account)
{
    using R = Result<ProviderAccount>;
    return mutate<R>([this, account]() -> QCoro::Task<R> {
        try {
            const Result<bool> guest = co_await guest_->isGuestSession();
            if (!guest.isSuccess()) co_return failureOf<ProviderAccount>(guest);
            // A guest's update goes through the same save call as a guest's add.
            if (*guest.value()) co_return co_await guest_->saveGuestAccount(account);
            const ApiResponse<RemoteAccountRow> updated = co_await remote_->updateAccount(RemoteAccountRow::fromAccount(account));
            if (!updated.success) {
                const QString reason = updated.error ? updated.error->message() : QStringLiteral("Remote update failed");
                logTagged(QStringLiteral("Remote updateAccount failed: ") + reason);
                co_return R::failure(QStringLiteral("Failed to update account: ") + reason);
            }
            // From here on the row the service returned counts, not the account passed in, so the
            // local copy and the caller both get what the service stored.
            const ProviderAccount stored = ProviderAccount::fromRecord(*updated.data);
            co_await cacheAfterRemoteWrite(stored, QStringLiteral("Account updated remotely but not cached locally: "));
            co_return R::success(stored);
        } catch (const std::exception& error) {
            logUntagged(QStringLiteral("Error updating account: ") + describeException(error));
            co_return R::failure(QStringLiteral("Failed to update account: ") + describeException(error));
        }
    });
}

// Success needs both sides: a successful answer from the service and a local entry that could be
// stamped. When the service answers without success but the local save works, the caller gets a
// failure while the stamp stays, and a later sync finds it newer and sends it again.
QCoro::Task<Result<ProviderAccount>> AccountRepositoryImpl::markLastUsed(QString accountId)
{
    using R = Result<ProviderAccount>;
    return mutate<R>([this, accountId]() -> QCoro::Task<R> {
        try {
            const Result<bool> guest = co_await guest_->isGuestSession();
            if (!guest.isSuccess()) co_return failureOf<ProviderAccount>(guest);
            if (*guest.value()) co_return co_await guest_->selectGuestAccount(accountId);
            // Asked for before the service is called, since the local store is addressed by user
            // and the stamp has to go to both.
            const std::optional<QString> userId = currentUserId_();
            if (!userId) co_return R::failure(QStringLiteral("Not authenticated"));

            // One stamp for both copies, so that a sync finds them equal.
            const Instant stamp = clock_->now().toUtc();
            const ApiResponse<NoData> stamped = co_await remote_->updateLastUsed(accountId, stamp);
            std::optional<QString> remoteFailure;
            if (!stamped.success) {
                remoteFailure = stamped.error ? stamped.error->message() : QStringLiteral("Remote update failed");
                logTagged(QStringLiteral("Remote updateLastUsed failed: ") + *remoteFailure);
            }
            // The local copy is stamped whatever the service said: offline, the
            // list comes from it, and the selection must follow the user's choice.
            try {
                const std::optional<CachedAccount> cached = co_await local_->findById(*userId, accountId);
                if (!cached) {
                    // Without a local entry there is nothing to stamp, so this fails even if the
                    // service took the stamp. The service's reason, if there is one, goes before
                    // the plain "not found".
                    co_return R::failure(remoteFailure ? QStringLiteral("Failed to update last used: ") + *remoteFailure
                                                       : QStringLiteral("Account not found"));
                }
                const CachedAccount saved = co_await local_->save(*userId, cached->withLastUsed(stamp));
                // Checked only after the save, so that the user's choice is stored even when a
                // failure is returned.
                if (remoteFailure) co_return R::failure(QStringLiteral("Failed to update last used: ") + *remoteFailure);
                co_return R::success(ProviderAccount::fromRecord(saved));
            } catch (const SecureStorageException& error) {
                logTagged(QStringLiteral("Last-used updated remotely but local cache unavailable: ") + error.text());
                co_return R::failure(error.failure());
            } catch (const std::exception& error) {
                logTagged(QStringLiteral("Last-used updated remotely but local cache unavailable: ") + describeException(error));
                // Exceptions that carry no storage reason of their own are reported as unavailable
                // storage, as in localAccounts.
                co_return R::failure(SecureStorageFailure(SecureStorageFailureReason::unavailable));
            }
        } catch (const std::exception& error) {
            logUntagged(QStringLiteral("Error updating last used: ") + describeException(error));
            co_return R::failure(QStringLiteral("Failed to update last used: ") + describeException(error));
        }
    });
}

QCoro::Task<VoidResult> AccountRepositoryImpl::deleteAccount(QString accountId)
{
    return mutate<VoidResult>([this, accountId]() -> QCoro::Task<VoidResult> {
        try {
            const Result<bool> guest = co_await guest_->isGuestSession();
            if (!guest.isSuccess()) co_return VoidResult::failure(guest.error().value_or(Failure()));
            if (*guest.value()) co_return co_await guest_->deleteGuestAccount(accountId);
            // The service goes first: if it answers without success, the local entry stays and the
            // account remains in both places.
            const ApiResponse<NoData> deleted = co_await remote_->deleteAccount(accountId);
            if (!deleted.success) {
                const QString reason = deleted.error ? deleted.error->message() : QStringLiteral("Remote delete failed");
                logTagged(QStringLiteral("Remote deleteAccount failed: ") + reason);
                co_return VoidResult::failure(QStringLiteral("Failed to delete account: ") + reason);
            }
            // Without a user there is no local entry to address, and the delete still counts as
            // done.
            if (const auto userId = currentUserId_()) {
                // The service has deleted it: a local copy that cannot be
                // reached is only logged, and the next sync drops it.
                try {
                    co_await local_->remove(*userId, accountId);
                } catch (const std::exception& error) {
                    logTagged(QStringLiteral("Account deleted remotely but local cache entry unreachable: ") + describeException(error));
                }
            }
            co_return VoidResult::success();
        } catch (const std::exception& error) {
            logUntagged(QStringLiteral("Error deleting account: ") + describeException(error));
            co_return VoidResult::failure(QStringLiteral("Failed to delete account: ") + describeException(error));
        }
    });
}

// Empties only the local store of the current user. The accounts stay with the service, and the
// next sync that reaches it writes them back. The caller gets a success also when nobody is signed
// in or the store throws, which is only logged.
QCoro::Task<VoidResult> AccountRepositoryImpl::resetLocalStore()
{
    // Comes first so that the next read does not answer from memory with the list from before the
    // reset.
    invalidate();
    const std::optional<QString> userId = currentUserId_();
    if (!userId) co_return VoidResult::success();
    try {
        co_await local_->reset(*userId);
    } catch (const std::exception& error) {
        logTagged(QStringLiteral("Error resetting local secure storage: ") + describeException(error));
    }
    co_return VoidResult::success();
}

} // namespace tavelin

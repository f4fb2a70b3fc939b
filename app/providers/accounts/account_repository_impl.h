#pragma once

#include "app/core/clock.h"
#include "app/core/shared_load.h"
#include "app/providers/accounts/account_repository.h"
#include "app/providers/accounts/backend_account_source.h"
#include "app/providers/accounts/secure_account_store.h"
#include "app/users/guest/guest_session_repository.h"

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// The one AccountRepository. A signed-in user's list comes from the service,
// which wins over the local copy and is copied into it (all but a newer
// last-used stamp made while the service was away, which is kept and sent
// again); when the service cannot answer, the local copy does. A list is kept for 20 s for the user it
// was loaded for, callers asking together share one load, and every change
// drops the kept list before and after it runs.
class AccountRepositoryImpl final : public AccountRepository {
public:
    static constexpr std::int64_t kKeepMicros = 20'000'000;

    AccountRepositoryImpl(std::shared_ptr<SecureAccountStore> local, std::shared_ptr<BackendAccountSource> remote,
        std::shared_ptr<GuestSessionRepository> guest, std::function<std::optional<QString>()> currentUserId,
        std::shared_ptr<Clock> clock = systemClock());

    QCoro::Task<Result<std::vector<ProviderAccount>>> getAllAccounts() override;
    QCoro::Task<Result<ProviderAccount>> addAccount(ProviderAccount account) override;
    QCoro::Task<Result<ProviderAccount>> updateAccount(ProviderAccount account) override;
    QCoro::Task<Result<ProviderAccount>> markLastUsed(QString accountId) override;
    QCoro::Task<VoidResult> deleteAccount(QString accountId) override;
    QCoro::Task<VoidResult> resetLocalStore() override;

    // Drops the kept list and counts a change.
    void invalidate();
    // Runs a change between two invalidations (the second also when it throws).
    template <class T>
    QCoro::Task<T> mutate(std::function<QCoro::Task<T>()> change)
    {
        invalidate();
        std::exception_ptr failure;
        std::optional<T> value;
        try {
            value.emplace(co_await change());
        } catch (...) {
            failure = std::current_exception();
        }
        invalidate();
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*value);
    }

private:
    using Accounts = std::vector<ProviderAccount>;
    struct Kept {
        Accounts accounts;
        Instant keptAt;
        QString userId;
    };

    QCoro::Task<Result<Accounts>> load();
    QCoro::Task<Result<Accounts>> sync();
    QCoro::Task<Result<Accounts>> localAccounts(const QString& userId);
    // A last-used stamp of the local copy that the service has not got yet.
    struct PendingStamp {
        QString accountId;
        Instant at;
    };
    // Stamps closer than this count as the same.
    static constexpr std::int64_t kStampToleranceMicros = 1'000'000;

    // Brings the local copy in line with the rows, and the rows' last-used
    // stamps in line with newer local ones; gives those to send again.
    QCoro::Task<std::vector<PendingStamp>> copyIntoLocal(const QString& userId, std::vector<RemoteAccountRow>& rows);
    static bool isNewerStamp(const std::optional<Instant>& local, const std::optional<Instant>& remote);
    QCoro::Task<> sendStampsAgain(std::vector<PendingStamp> stamps);
    QCoro::Task<> cacheAfterRemoteWrite(ProviderAccount account, QString failurePrefix);

    std::shared_ptr<SecureAccountStore> local_;
    std::shared_ptr<BackendAccountSource> remote_;
    std::shared_ptr<GuestSessionRepository> guest_;
    std::function<std::optional<QString>()> currentUserId_;
    std::shared_ptr<Clock> clock_;
    SharedLoad<Result<Accounts>> loadInFlight_;
    std::optional<Kept> kept_;
    int changeCounter_ = 0;
};

} // namespace tavelin

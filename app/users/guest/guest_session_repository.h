#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/core/app_logger.h"
#include "app/core/result.h"
#include "app/users/guest/secure_guest_profile_store.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace tavelin {

// The guest session and the guest's provider accounts in the guest profile.
// Every operation gives a Result and never throws.
class GuestSessionRepository {
public:
    virtual ~GuestSessionRepository() = default;

    // False whenever a user is signed in; otherwise the profile's flag.
    virtual QCoro::Task<Result<bool>> isGuestSession() = 0;
    // The same at once, without waiting: the flag as the profile held it when
    // it was last read or changed (false before that).
    virtual bool isGuestSessionNow() const = 0;
    virtual QCoro::Task<VoidResult> startGuestSession() = 0;
    virtual QCoro::Task<VoidResult> endGuestSession() = 0;
    // Empties the five lists; the session flag stays.
    virtual QCoro::Task<VoidResult> discardGuestData() = 0;
    virtual QCoro::Task<Result<bool>> hasGuestData() = 0;
    // Newest creation time first.
    virtual QCoro::Task<Result<std::vector<ProviderAccount>>> loadGuestAccounts() = 0;
    virtual QCoro::Task<Result<ProviderAccount>> saveGuestAccount(ProviderAccount account) = 0;
    // Stamps the account's last-used time with the store clock's now.
    virtual QCoro::Task<Result<ProviderAccount>> selectGuestAccount(QString accountId) = 0;
    // Removes the account and every user-list entry of it.
    virtual QCoro::Task<VoidResult> deleteGuestAccount(QString accountId) = 0;
};

class GuestSessionRepositoryImpl final : public GuestSessionRepository {
public:
    // isSignedIn: whether the service client's session has a user.
    GuestSessionRepositoryImpl(std::shared_ptr<SecureGuestProfileStore> store, std::function<bool()> isSignedIn);

    QCoro::Task<Result<bool>> isGuestSession() override;
    bool isGuestSessionNow() const override;
    QCoro::Task<VoidResult> startGuestSession() override;
    QCoro::Task<VoidResult> endGuestSession() override;
    QCoro::Task<VoidResult> discardGuestData() override;
    QCoro::Task<Result<bool>> hasGuestData() override;
    QCoro::Task<Result<std::vector<ProviderAccount>>> loadGuestAccounts() override;
    QCoro::Task<Result<ProviderAccount>> saveGuestAccount(ProviderAccount account) override;
    QCoro::Task<Result<ProviderAccount>> selectGuestAccount(QString accountId) override;
    QCoro::Task<VoidResult> deleteGuestAccount(QString accountId) override;

    SecureGuestProfileStore& store() { return *store_; }

    // Runs guest work; anything it throws is logged at critical level as the
    // failure text, ": " and the error's type name (never its message, which
    // may quote the profile) and becomes a failure with that text. Other
    // owners of guest data (the user lists) guard their work the same way.
    template <class T>
    static QCoro::Task<Result<T>> runGuarded(QString failureText, std::function<QCoro::Task<T>()> work)
    {
        std::optional<T> value;
        try {
            value.emplace(co_await work());
        } catch (...) {
            logGuardFailure(failureText, std::current_exception());
        }
        co_return value ? Result<T>::success(std::move(*value)) : Result<T>::failure(failureText);
    }
    static QCoro::Task<VoidResult> runGuardedVoid(QString failureText, std::function<QCoro::Task<>()> work);

    // The change that removes an account and its user-list entries.
    static void removeAccountFrom(GuestProfile& profile, const QString& accountId);

private:
    static void logGuardFailure(const QString& failureText, std::exception_ptr error);

    std::shared_ptr<SecureGuestProfileStore> store_;
    std::function<bool()> isSignedIn_;
};

} // namespace tavelin

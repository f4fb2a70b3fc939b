#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/core/result.h"

#include <QCoroTask>

#include <vector>

namespace tavelin {

// The user's provider accounts, wherever they live: the guest profile for a
// guest, else the service with an encrypted local copy. Every operation
// gives a Result and never throws.
class AccountRepository {
public:
    virtual ~AccountRepository() = default;

    virtual QCoro::Task<Result<std::vector<ProviderAccount>>> getAllAccounts() = 0;
    virtual QCoro::Task<Result<ProviderAccount>> addAccount(ProviderAccount account) = 0;
    virtual QCoro::Task<Result<ProviderAccount>> updateAccount(ProviderAccount account) = 0;
    virtual QCoro::Task<Result<ProviderAccount>> markLastUsed(QString accountId) = 0;
    virtual QCoro::Task<VoidResult> deleteAccount(QString accountId) = 0;
    virtual QCoro::Task<VoidResult> resetLocalStore() = 0;
};

} // namespace tavelin

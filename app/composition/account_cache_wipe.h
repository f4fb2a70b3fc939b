#pragma once

#include "app/providers/accounts/secure_account_store.h"
#include "app/users/session/account_cache_wiper.h"

#include <memory>

namespace tavelin {

// The session's wipe of a user's cached accounts: the user's encrypted
// account box.
class AccountCacheWipe final : public AccountCacheWiper {
public:
    explicit AccountCacheWipe(std::shared_ptr<SecureAccountStore> store) : store_(std::move(store)) {}

    QCoro::Task<> clearAll(QString userId) override { return store_->clearAll(std::move(userId)); }

private:
    std::shared_ptr<SecureAccountStore> store_;
};

} // namespace tavelin

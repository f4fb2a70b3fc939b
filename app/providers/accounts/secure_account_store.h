#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/core/app_logger.h"
#include "app/storage/encrypted_box.h"

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// The encrypted local copy of a signed-in user's provider accounts: one box
// per user ("CachedAccount_" + the user id), entries keyed by account id.
class SecureAccountStore {
public:
    static inline const QString kBoxPrefix = QStringLiteral("CachedAccount");

    explicit SecureAccountStore(std::shared_ptr<SecureBoxManager> manager = SecureBoxManager::shared(),
        ServiceLocator* locator = &ServiceLocator::instance());

    // Raises SecureStorageException when the box key is unusable and the
    // box's own error when the box cannot be read: an empty list always means
    // that there are no accounts. An entry that does not read back as an
    // account is left out (and logged), so that it costs no other account.
    QCoro::Task<std::vector<CachedAccount>> readAll(QString userId);
    QCoro::Task<CachedAccount> save(QString userId, CachedAccount account);
    QCoro::Task<> remove(QString userId, QString accountId);
    // None only when the box has no such account; errors are raised.
    QCoro::Task<std::optional<CachedAccount>> findById(QString userId, QString accountId);
    // Deletes the user's box and the box key; errors are logged.
    QCoro::Task<> reset(QString userId);
    // Deletes the user's box; the key stays. Errors are logged.
    QCoro::Task<> clearAll(QString userId);

private:
    QCoro::Task<> dropLegacyBoxOnce();

    std::shared_ptr<SecureBoxManager> manager_;
    ServiceLocator* locator_;
    EncryptedBox<CachedAccount> box_;
    bool legacyChecked_ = false;
};

} // namespace tavelin

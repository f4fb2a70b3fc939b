/*
 * Keeps provider accounts in an encrypted box per user and logs what goes wrong there. Reading,
 * saving, removing and finding log an error and raise it again, while reset and clearAll stop at
 * the log entry. The first readAll on an object also removes the box of the earlier layout before
 * it opens the user's own.
 */
#include "app/providers/accounts/secure_account_store.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("SecureAccountStore");

void logError(const QString& text) { AppLogger().logError(text, kTag); }

} // namespace

// The manager is copied rather than moved because both manager_ and box_ need it; a move into the
// first would leave the second with a null pointer.
SecureAccountStore::SecureAccountStore(std::shared_ptr<SecureBoxManager> manager, ServiceLocator* locator)
    : manager_(manager), locator_(locator), box_(AppLogger(), kBoxPrefix, manager, locator)
{
}

QCoro::Task<> SecureAccountStore::dropLegacyBoxOnce()
{
    if (legacyChecked_) co_return;
    // Set before the wait, so a second readAll that starts during the deletion does not start
    // another one. The deletion is attempted once for each store object.
    legacyChecked_ = true;
    // The single box of the earlier layout held every user's accounts.
    co_await manager_->deleteBoxFromDisk(kBoxPrefix, AppLogger());
}

QCoro::Task<std::vector<CachedAccount>> SecureAccountStore::readAll(QString userId)
{
    co_await dropLegacyBoxOnce();
    std::shared_ptr<Box> box;
    try {
        // Failing to open the box must reach the caller: returning an empty list here would look
        // like a user without accounts. Handlers are tried in order, so the one for
        // SecureStorageException stands before the general one.
        box = co_await box_.open(userId);
    } catch (const SecureStorageException& error) {
        logError(QStringLiteral("❌ Secure storage unavailable getting all accounts: ") + error.text());
        throw;
    } catch (const std::exception& error) {
        logError(QStringLiteral("❌ Error getting all accounts: ") + describeException(error));
        throw;
    }
    std::vector<CachedAccount> accounts;
    // Each entry has its own try block. Of three entries with a damaged second one, the first and
    // third are returned and the key of the second is logged.
    for (const auto& [key, value] : box->entries()) {
        try {
            accounts.push_back(fromStoredValue<CachedAccount>(value, *locator_));
        } catch (const std::exception& error) {
            logError(QStringLiteral("❌ Skipped a cached account that cannot be read (") + key + QStringLiteral("): ") + describeException(error));
        }
    }
    co_return accounts;
}

QCoro::Task<CachedAccount> SecureAccountStore::save(QString userId, CachedAccount account)
{
    try {
        // The entry's key is taken from the account itself, so findById and remove must be given
        // that same id. The account is returned only after the write has finished without an
        // error.
        co_await box_.put(userId, account.id, account);
    } catch (const std::exception& error) {
        logError(QStringLiteral("❌ Error saving account: ") + describeException(error));
        throw;
    }
    co_return account;
}

QCoro::Task<> SecureAccountStore::remove(QString userId, QString accountId)
{
    try {
        co_await box_.deleteEntry(userId, accountId);
    } catch (const std::exception& error) {
        logError(QStringLiteral("❌ Error deleting account: ") + describeException(error));
        throw;
    }
}

QCoro::Task<std::optional<CachedAccount>> SecureAccountStore::findById(QString userId, QString accountId)
{
    try {
        // An absent account passes through as none without a log entry; only exceptions reach the
        // handlers below.
        co_return co_await box_.get(userId, accountId);
    } catch (const SecureStorageException& error) {
        logError(QStringLiteral("❌ Secure storage unavailable getting account by ID: ") + error.text());
        throw;
    } catch (const std::exception& error) {
        logError(QStringLiteral("❌ Error getting account by ID: ") + describeException(error));
        throw;
    }
}

QCoro::Task<> SecureAccountStore::reset(QString userId)
{
    try {
        // The caller gets no sign of a failure here or in clearAll: both finish normally whether
        // or not the box could be deleted.
        co_await box_.destroy(userId);
    } catch (const std::exception& error) {
        logError(QStringLiteral("❌ Error resetting account secure storage: ") + describeException(error));
    }
}

QCoro::Task<> SecureAccountStore::clearAll(QString userId)
{
    try {
        co_await box_.deleteBox(userId);
    } catch (const std::exception& error) {
        logError(QStringLiteral("❌ Error clearing accounts: ") + describeException(error));
    }
}

} // namespace tavelin

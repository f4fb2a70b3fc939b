#include "app/storage/secure_box_manager.h"
#include "platform/securestore/qt_keychain_secure_store.h"
#include "tests/support/run_task.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;
using Status = KeychainReply::Status;

// A keychain that answers as the Secret Service does: while its collection
// is locked every read says "not found" (the items are there all the same)
// and writes are refused, unless the user accepts the unlock prompt that a
// write brings up. Removing works either way.
class FakeSecretService final : public KeychainBackend {
public:
    QMap<QString, QString> items;
    bool locked = false;
    bool unlockWhenAsked = false;
    QStringList writtenKeys;

    QCoro::Task<KeychainReply> read(QString key) override
    {
        if (locked || !items.contains(key)) co_return KeychainReply::failure(Status::notFound, QStringLiteral("Entry not found"));
        co_return KeychainReply::ok(items.value(key));
    }

    QCoro::Task<KeychainReply> write(QString key, QString value) override
    {
        if (locked && unlockWhenAsked) locked = false;
        if (locked) co_return KeychainReply::failure(Status::accessDenied, QStringLiteral("Cannot create an item in a locked collection"));
        writtenKeys.append(key);
        items.insert(key, value);
        co_return KeychainReply::ok();
    }

    QCoro::Task<KeychainReply> remove(QString key) override
    {
        items.remove(key);
        co_return KeychainReply::ok();
    }
};

class KeychainSecureStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSecretService> keychain = std::make_shared<FakeSecretService>();
    QtKeychainSecureStore store{keychain};
};

TEST_F(KeychainSecureStoreTest, AnOpenKeychainTellsPresentFromAbsent)
{
    keychain->items.insert(QStringLiteral("present"), QStringLiteral("value"));
    EXPECT_EQ(runTask(store.read(QStringLiteral("present"))), std::optional<QString>(QStringLiteral("value")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("absent"))), std::nullopt);
    EXPECT_EQ(runTask(store.read(QStringLiteral("absent"))), std::nullopt);
    EXPECT_EQ(keychain->writtenKeys, QStringList{QtKeychainSecureStore::kOpenCheckKey}) << "the open check is written once and only then";
}

TEST_F(KeychainSecureStoreTest, ALockedKeychainIsUnavailableNeverAbsent)
{
    keychain->items.insert(QStringLiteral("held"), QStringLiteral("value"));
    for (const bool checkedBefore : {false, true}) {
        SCOPED_TRACE(checkedBefore);
        if (checkedBefore) keychain->items.insert(QtKeychainSecureStore::kOpenCheckKey, QStringLiteral("1"));
        keychain->locked = true;
        for (const QString& key : {QStringLiteral("held"), QStringLiteral("never-written")}) {
            EXPECT_THROW(runTask(store.read(key)), SecureStoreUnavailableError) << key.toStdString();
        }
        EXPECT_THROW(runTask(store.write(QStringLiteral("held"), QStringLiteral("other"))), SecureStoreUnavailableError);
        EXPECT_EQ(keychain->items.value(QStringLiteral("held")), QStringLiteral("value"));
        keychain->locked = false;
    }
}

TEST_F(KeychainSecureStoreTest, AKeychainUnlockedAtThePromptGivesTheStoredValue)
{
    keychain->items.insert(QStringLiteral("held"), QStringLiteral("value"));
    keychain->locked = true;
    keychain->unlockWhenAsked = true;
    EXPECT_EQ(runTask(store.read(QStringLiteral("held"))), std::optional<QString>(QStringLiteral("value")));
}

// The box key is the one item whose loss costs every box: a locked keychain
// must never lead to a new key, in whichever way the lock is lifted.
TEST_F(KeychainSecureStoreTest, TheBoxManagerNeverReplacesTheKeyOfALockedKeychain)
{
    struct Case {
        const char* name;
        bool unlockWhenAsked;
    };
    for (const Case c : {Case{"unlock refused", false}, Case{"unlocked at the prompt", true}}) {
        SCOPED_TRACE(c.name);
        auto keychainOfRun = std::make_shared<FakeSecretService>();
        QTemporaryDir folder;
        const AppLogger logger;
        SecureBoxManager firstRun(std::make_shared<QtKeychainSecureStore>(keychainOfRun), std::make_shared<BoxStore>(folder.path()));
        const auto created = runTask(firstRun.encryptionKey(logger));
        ASSERT_TRUE(created.isSuccess());
        const QString storedKey = keychainOfRun->items.value(SecureBoxManager::kKeyItemName);

        keychainOfRun->locked = true;
        keychainOfRun->unlockWhenAsked = c.unlockWhenAsked;
        keychainOfRun->writtenKeys.clear();
        SecureBoxManager nextRun(std::make_shared<QtKeychainSecureStore>(keychainOfRun), std::make_shared<BoxStore>(folder.path()));
        const auto key = runTask(nextRun.encryptionKey(logger));
        EXPECT_FALSE(keychainOfRun->writtenKeys.contains(SecureBoxManager::kKeyItemName));
        EXPECT_EQ(keychainOfRun->items.value(SecureBoxManager::kKeyItemName), storedKey);
        if (c.unlockWhenAsked) {
            ASSERT_TRUE(key.isSuccess());
            EXPECT_EQ(*key.value(), *created.value());
        } else {
            ASSERT_FALSE(key.isSuccess());
            EXPECT_EQ(key.failure()->reason(), SecureStorageFailureReason::unavailable);
        }
    }
}

TEST_F(KeychainSecureStoreTest, RefusalsKeepTheirKind)
{
    struct Refusing final : KeychainBackend {
        Status status;
        explicit Refusing(Status s) : status(s) {}
        QCoro::Task<KeychainReply> read(QString) override { co_return KeychainReply::failure(status, QStringLiteral("refused")); }
        QCoro::Task<KeychainReply> write(QString, QString) override { co_return KeychainReply::failure(status, QStringLiteral("refused")); }
        QCoro::Task<KeychainReply> remove(QString) override { co_return KeychainReply::failure(status, QStringLiteral("refused")); }
    };
    for (const Status status : {Status::accessDenied, Status::noBackend}) {
        QtKeychainSecureStore refusing(std::make_shared<Refusing>(status));
        EXPECT_THROW(runTask(refusing.read(QStringLiteral("k"))), SecureStoreUnavailableError);
        EXPECT_THROW(runTask(refusing.remove(QStringLiteral("k"))), SecureStoreUnavailableError);
    }
    QtKeychainSecureStore failing(std::make_shared<Refusing>(Status::failed));
    try {
        runTask(failing.write(QStringLiteral("k"), QStringLiteral("v")));
        ADD_FAILURE() << "no error";
    } catch (const SecureStoreUnavailableError&) {
        ADD_FAILURE() << "a plain failure is not a locked keychain";
    } catch (const SecureStoreError&) {
        SUCCEED();
    }
    // Removing what is not there is no error.
    QtKeychainSecureStore absent(std::make_shared<Refusing>(Status::notFound));
    EXPECT_NO_THROW(runTask(absent.remove(QStringLiteral("k"))));
}

} // namespace
} // namespace tavelin

#include "app/core/event_loop_yield.h"
#include "app/core/when_all.h"
#include "app/storage/secure_box_manager.h"
#include "platform/securestore/qt_keychain_secure_store.h"
#include "tests/support/run_task.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;
using Status = KeychainReply::Status;

// A keychain that answers as the Secret Service does: while its collection
// is locked every read says "not found" (the items are there all the same)
// and writes are refused, unless the user accepts the unlock prompt that a
// write brings up. Removing works either way. With answerLater, each call
// answers on a later turn of the event loop, as the real one's jobs do.
class FakeSecretService final : public KeychainBackend {
public:
    QMap<QString, QString> items;
    bool locked = false;
    bool unlockWhenAsked = false;
    bool answerLater = false;
    QStringList writtenKeys;
    QStringList readKeys;
    QStringList openCheckCalls;
    std::function<void()> whileCheckIsWritten;

    QCoro::Task<KeychainReply> read(QString key) override
    {
        if (key == QtKeychainSecureStore::kOpenCheckKey) openCheckCalls.append(QStringLiteral("read"));
        readKeys.append(key);
        if (answerLater) co_await yieldToEventLoop();
        if (locked || !items.contains(key)) co_return KeychainReply::failure(Status::notFound, QStringLiteral("Entry not found"));
        co_return KeychainReply::ok(items.value(key));
    }

    QCoro::Task<KeychainReply> write(QString key, QString value) override
    {
        if (key == QtKeychainSecureStore::kOpenCheckKey) {
            openCheckCalls.append(QStringLiteral("write"));
            if (whileCheckIsWritten) whileCheckIsWritten();
        }
        if (answerLater) co_await yieldToEventLoop();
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

QCoro::Task<QString> outcomeOfRead(QtKeychainSecureStore& store, QString key)
{
    try {
        auto reading = store.read(key);
        const std::optional<QString> value = co_await reading;
        co_return value.value_or(QStringLiteral("absent"));
    } catch (const SecureStoreUnavailableError&) {
        co_return QStringLiteral("unavailable");
    }
}

// Starts the reads together; each one's value, "absent" or "unavailable".
QStringList readTogether(QtKeychainSecureStore& store, const QStringList& keys)
{
    std::vector<QCoro::Task<QString>> reads;
    for (const QString& key : keys) reads.push_back(outcomeOfRead(store, key));
    const std::vector<QString> outcomes = runTask(whenAll(std::move(reads)));
    return QStringList(outcomes.begin(), outcomes.end());
}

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

// The open check of a first start: several missing reads at once share it.
TEST_F(KeychainSecureStoreTest, MissesAtTheSameTimeShareOneOpenCheck)
{
    keychain->answerLater = true;
    keychain->items.insert(QStringLiteral("held"), QStringLiteral("value"));
    const QStringList keys = {QStringLiteral("a"), QStringLiteral("held"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(readTogether(store, keys), (QStringList{QStringLiteral("absent"), QStringLiteral("value"), QStringLiteral("absent"), QStringLiteral("absent")}));
    EXPECT_EQ(keychain->openCheckCalls, (QStringList{QStringLiteral("read"), QStringLiteral("write")}));

    // Each waiter still asks again itself: an item written while the check
    // ran is found.
    keychain->openCheckCalls.clear();
    keychain->items.remove(QtKeychainSecureStore::kOpenCheckKey);
    keychain->whileCheckIsWritten = [this] { keychain->items.insert(QStringLiteral("b"), QStringLiteral("late")); };
    EXPECT_EQ(readTogether(store, {QStringLiteral("a"), QStringLiteral("b")}), (QStringList{QStringLiteral("absent"), QStringLiteral("late")}));
    EXPECT_EQ(keychain->openCheckCalls, (QStringList{QStringLiteral("read"), QStringLiteral("write")}));
}

TEST_F(KeychainSecureStoreTest, ALockedKeychainFailsEveryReaderOfTheSharedCheck)
{
    keychain->answerLater = true;
    keychain->items.insert(QStringLiteral("held"), QStringLiteral("value"));
    keychain->locked = true;
    EXPECT_EQ(readTogether(store, {QStringLiteral("held"), QStringLiteral("absent"), QStringLiteral("held")}),
        (QStringList{QStringLiteral("unavailable"), QStringLiteral("unavailable"), QStringLiteral("unavailable")}));
    EXPECT_EQ(keychain->openCheckCalls, (QStringList{QStringLiteral("read"), QStringLiteral("write")}));
}

// The answer of a check holds for the reads that waited on it, never for a
// later one: the keychain may have been locked meanwhile.
TEST_F(KeychainSecureStoreTest, AFinishedCheckIsNotReused)
{
    for (const bool answerLater : {false, true}) {
        SCOPED_TRACE(answerLater);
        keychain->answerLater = answerLater;
        keychain->locked = false;
        keychain->openCheckCalls.clear();
        EXPECT_EQ(runTask(store.read(QStringLiteral("absent"))), std::nullopt);
        keychain->locked = true;
        EXPECT_THROW(runTask(store.read(QStringLiteral("absent"))), SecureStoreUnavailableError);
        EXPECT_EQ(keychain->openCheckCalls.count(QStringLiteral("read")), 2);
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

// Start-up's items, asked together before their readers ask: each is asked
// of the keychain once, and a miss is believed only behind an open check.
TEST_F(KeychainSecureStoreTest, ItemsReadAheadAreAskedOnceEach)
{
    struct Case {
        const char* name;
        bool checkItemThere;
        int missedAsked;
        QStringList checkCalls;
    };
    const QString read = QStringLiteral("read");
    for (const Case& c : {Case{"a later start", true, 1, {read}}, Case{"a first start", false, 2, {read, read, QStringLiteral("write")}}}) {
        SCOPED_TRACE(c.name);
        auto keychainOfRun = std::make_shared<FakeSecretService>();
        keychainOfRun->answerLater = true;
        keychainOfRun->items.insert(QStringLiteral("held"), QStringLiteral("value"));
        if (c.checkItemThere) keychainOfRun->items.insert(QtKeychainSecureStore::kOpenCheckKey, QStringLiteral("1"));
        QtKeychainSecureStore storeOfRun(keychainOfRun);
        storeOfRun.readAhead({QStringLiteral("held"), QStringLiteral("missing")});
        EXPECT_EQ(readTogether(storeOfRun, {QStringLiteral("held"), QStringLiteral("missing"), QStringLiteral("held"), QStringLiteral("missing")}),
            (QStringList{QStringLiteral("value"), QStringLiteral("absent"), QStringLiteral("value"), QStringLiteral("absent")}));
        EXPECT_EQ(keychainOfRun->readKeys.count(QStringLiteral("held")), 1);
        EXPECT_EQ(keychainOfRun->readKeys.count(QStringLiteral("missing")), c.missedAsked);
        EXPECT_EQ(keychainOfRun->openCheckCalls, c.checkCalls);

        // An item start-up did not name is read as ever.
        EXPECT_EQ(runTask(storeOfRun.read(QStringLiteral("other"))), std::nullopt);
        EXPECT_EQ(keychainOfRun->readKeys.count(QStringLiteral("other")), 2);
    }
}

// What the program itself writes or removes is read back from the keychain,
// whether the write came before the read-ahead's answers or after them; and
// once start-up is over, every read asks the keychain.
TEST_F(KeychainSecureStoreTest, AnAnswerReadAheadGivesWayToWritesAndToTheEndOfStartUp)
{
    keychain->answerLater = true;
    keychain->items.insert(QtKeychainSecureStore::kOpenCheckKey, QStringLiteral("1"));
    for (const bool beforeTheAnswers : {true, false}) {
        SCOPED_TRACE(beforeTheAnswers);
        QtKeychainSecureStore storeOfRun(keychain);
        keychain->items.insert(QStringLiteral("written"), QStringLiteral("old"));
        keychain->items.insert(QStringLiteral("removed"), QStringLiteral("old"));
        keychain->items.insert(QStringLiteral("kept"), QStringLiteral("old"));
        storeOfRun.readAhead({QStringLiteral("written"), QStringLiteral("removed"), QStringLiteral("kept")});
        if (!beforeTheAnswers) EXPECT_EQ(runTask(storeOfRun.read(QStringLiteral("kept"))), std::optional<QString>(QStringLiteral("old")));
        runTask(storeOfRun.write(QStringLiteral("written"), QStringLiteral("new")));
        runTask(storeOfRun.remove(QStringLiteral("removed")));
        EXPECT_EQ(readTogether(storeOfRun, {QStringLiteral("written"), QStringLiteral("removed"), QStringLiteral("kept")}),
            (QStringList{QStringLiteral("new"), QStringLiteral("absent"), QStringLiteral("old")}));

        // Changed by another program: seen once start-up has ended.
        keychain->items.insert(QStringLiteral("kept"), QStringLiteral("changed elsewhere"));
        storeOfRun.endReadAhead();
        EXPECT_EQ(runTask(storeOfRun.read(QStringLiteral("kept"))), std::optional<QString>(QStringLiteral("changed elsewhere")));
    }
}

// A locked keychain read ahead is as unavailable as when read item by item;
// unlocked at the prompt of the open check, it gives the stored values.
TEST_F(KeychainSecureStoreTest, ALockedKeychainIsNotReadAheadIntoAbsence)
{
    for (const bool unlockWhenAsked : {false, true}) {
        SCOPED_TRACE(unlockWhenAsked);
        auto keychainOfRun = std::make_shared<FakeSecretService>();
        keychainOfRun->answerLater = true;
        keychainOfRun->items.insert(QtKeychainSecureStore::kOpenCheckKey, QStringLiteral("1"));
        keychainOfRun->items.insert(QStringLiteral("held"), QStringLiteral("value"));
        keychainOfRun->locked = true;
        keychainOfRun->unlockWhenAsked = unlockWhenAsked;
        QtKeychainSecureStore storeOfRun(keychainOfRun);
        storeOfRun.readAhead({QStringLiteral("held"), QStringLiteral("never-written")});
        const QStringList expected = unlockWhenAsked ? QStringList{QStringLiteral("value"), QStringLiteral("absent")}
                                                     : QStringList{QStringLiteral("unavailable"), QStringLiteral("unavailable")};
        EXPECT_EQ(readTogether(storeOfRun, {QStringLiteral("held"), QStringLiteral("never-written")}), expected);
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

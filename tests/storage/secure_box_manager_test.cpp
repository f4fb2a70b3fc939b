/*
 * Tests the encryption key's life cycle, the naming of boxes, and the account boxes built on both.
 * SecureBoxManager reads the key from the secure store, creates it when it is missing, and opens
 * boxes with it; EncryptedBox keeps one box per user and goes through the manager. The main
 * distinction is between a key that cannot be reached, a key that is corrupt, a file that does not
 * decrypt and a file that cannot be opened, as each has its own outcome. Restarts drop what is
 * held in memory, while the files and the secure store stay.
 */
#include "app/content/accounts/provider_account.h"
#include "app/storage/box_names.h"
#include "app/storage/encrypted_box.h"
#include "platform/boxes/box_errors.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::LogCapture;
using testing::runTask;

const QString kKeyItem = SecureBoxManager::kKeyItemName;

// Uses the URL alphabet and keeps the padding, the same form in which the manager stores its key.
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

class SecureBoxManagerTest : public ::testing::Test {
protected:
    BoxTestEnvironment env;
    LogCapture log;
    AppLogger logger;

    SecureStorageResult<QByteArray> key() { return runTask(env.manager->encryptionKey(logger)); }
};

TEST_F(SecureBoxManagerTest, StoredKeyThatIsNotThirtyTwoBytesOfBase64IsCorruptAndKept)
{
    // 31, 32 and 33 bytes all encode to 44 characters, so the length of the text cannot tell them
    // apart and the decoded bytes have to be counted. The fourth case uses +, which the URL
    // alphabet replaces with -.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"31 bytes", base64Url(QByteArray(31, 'a'))},
        {"33 bytes", base64Url(QByteArray(33, 'a'))},
        {"not base64", QStringLiteral("this is *not* base64!")},
        {"standard alphabet", QStringLiteral("++++++++++++++++++++++++++++++++++++++++++8=")},
        {"empty", QString()},
    };
    for (const auto& [name, stored] : cases) {
        SCOPED_TRACE(name);
        // A new environment for each case means that no key cached by an earlier manager can
        // answer.
        BoxTestEnvironment fresh;
        fresh.secureStore->seed(kKeyItem, stored);
        log.clear();
        // The second attempt must fail like the first, and each logs its own line, hence the 2
        // below.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto result = runTask(fresh.manager->encryptionKey(logger));
            ASSERT_FALSE(result.isSuccess());
            EXPECT_EQ(result.failure()->reason(), SecureStorageFailureReason::corruptKey);
            EXPECT_EQ(result.failure()->message(), QStringLiteral("home_error_secure_storage_unavailable"));
        }
        EXPECT_EQ(fresh.secureStore->values().value(kKeyItem), stored);
        // A corrupt key is not replaced, since boxes written under the original key could then no
        // longer be read. The stored text stays as it was and nothing is written.
        EXPECT_EQ(fresh.secureStore->writeCount(), 0);
        EXPECT_EQ(log.linesContaining(QStringLiteral("[@SecureBoxManager] Encryption key corrupt")).size(), 2);
    }
}

TEST_F(SecureBoxManagerTest, MissingKeyIsCreatedOnceStoredAndCached)
{
    const auto first = key();
    ASSERT_TRUE(first.isSuccess());
    EXPECT_EQ(first.value()->size(), 32);
    const QString stored = env.secureStore->values().value(kKeyItem);
    // 32 bytes are ten groups of three, giving 40 characters, plus two bytes that give three
    // characters and one padding sign: 44.
    EXPECT_EQ(stored.size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(stored.toLatin1(), QByteArray::Base64UrlEncoding), *first.value());

    // The counts are taken after the first request, so any further access to the secure store by
    // the second one would show.
    const int reads = env.secureStore->readCount();
    const int writes = env.secureStore->writeCount();
    EXPECT_EQ(*key().value(), *first.value());
    EXPECT_EQ(env.secureStore->readCount(), reads);
    EXPECT_EQ(env.secureStore->writeCount(), writes);

    // The next run reads the same key back.
    env.restart();
    EXPECT_EQ(*key().value(), *first.value());
    EXPECT_EQ(env.secureStore->writeCount(), writes);
}

TEST_F(SecureBoxManagerTest, RequestsThatArriveTogetherCreateOneKey)
{
    // Both requests are made before either result is awaited, so the second can arrive while the
    // first is still at work. They must share one creation: two keys would leave one caller
    // encrypting with a key that is not the stored one.
    auto a = env.manager->encryptionKey(logger);
    auto b = env.manager->encryptionKey(logger);
    const auto first = runTask(std::move(a));
    const auto second = runTask(std::move(b));
    ASSERT_TRUE(first.isSuccess() && second.isSuccess());
    EXPECT_EQ(*first.value(), *second.value());
    EXPECT_EQ(env.secureStore->writeCount(), 1);
}

TEST_F(SecureBoxManagerTest, KeychainFailureGivesUnavailableAndNothingIsCached)
{
    // A failed read hides whether a key exists, and a failed write means a new key could not be
    // kept. In both cases no key may be handed out, because data encrypted with it could not be
    // read in the next run.
    for (const auto operation : {InMemorySecureStore::Operation::read, InMemorySecureStore::Operation::write}) {
        BoxTestEnvironment fresh;
        fresh.secureStore->setFailing(operation, true);
        log.clear();
        const auto result = runTask(fresh.manager->encryptionKey(logger));
        ASSERT_FALSE(result.isSuccess());
        EXPECT_EQ(result.failure()->reason(), SecureStorageFailureReason::unavailable);
        EXPECT_EQ(result.failure()->message(), QStringLiteral("home_error_secure_storage_unavailable"));
        EXPECT_EQ(log.linesContaining(QStringLiteral("[@SecureBoxManager] Encryption key unavailable: ")).size(), 1);
        EXPECT_TRUE(fresh.secureStore->values().isEmpty());

        // Opening a box reports the missing key as a failed result and must not leave a file
        // behind.
        const auto opened = runTask(fresh.manager->openEncryptedBox(QStringLiteral("CachedAccount_u1"), logger));
        EXPECT_FALSE(opened.isSuccess());
        EXPECT_FALSE(QFile::exists(fresh.pathOf(QStringLiteral("CachedAccount_u1"))));

        // The same manager succeeds once the secure store works again, which shows that the
        // failure was not remembered.
        fresh.secureStore->setFailing(operation, false);
        EXPECT_TRUE(runTask(fresh.manager->encryptionKey(logger)).isSuccess());
    }
}

TEST_F(SecureBoxManagerTest, FailedStoreSetUpIsLoggedAndTriedAgain)
{
    // A file where the box folder should be.
    QFile blocker(env.boxFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The failure shows up in the log and does not raise.
    runTask(env.manager->ensureInitialized(logger));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[@SecureBoxManager] Initialising the box store failed: ")).size(), 1);

    ASSERT_TRUE(QFile::remove(env.boxFolder()));
    runTask(env.manager->ensureInitialized(logger));
    EXPECT_TRUE(QFileInfo(env.boxFolder()).isDir());
    // Still one line in total: the second set-up succeeded and added none.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Initialising the box store failed")).size(), 1);
}

TEST(SecureStorageFailureTest, TextForms)
{
    EXPECT_EQ(debugText(SecureStorageFailureReason::unavailable), QStringLiteral("SecureStorageFailureReason.unavailable"));
    EXPECT_EQ(debugText(SecureStorageFailureReason::corruptKey), QStringLiteral("SecureStorageFailureReason.corruptKey"));
    // The exception has two texts: text() includes the reason, while message() gives just the
    // message key.
    const SecureStorageException error(SecureStorageFailure(SecureStorageFailureReason::corruptKey));
    EXPECT_EQ(error.text(), QStringLiteral("SecureStorageException(corruptKey): home_error_secure_storage_unavailable"));
    EXPECT_EQ(error.message(), QStringLiteral("home_error_secure_storage_unavailable"));
}

TEST(BoxNamesTest, SanitizeBoxKey)
{
    const QString hundredTwenty(120, u'a');
    // Letters, digits, underscore and hyphen pass unchanged up to 120 characters. Anything else,
    // including the 121-character key, becomes h- and 40 hex digits. The case ending in a newline
    // matters because a pattern anchored with $ can accept a final newline.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("user_1-A"), QStringLiteral("user_1-A")},
        {hundredTwenty, hundredTwenty},
        {QString(121, u'a'), QStringLiteral("h-fa6b5a6f8ac27182f838fe7841ec6d2aef3ade29")},
        {QStringLiteral("a.b"), QStringLiteral("h-69f6642c9d71b463485b4faf4e989dc3fe77a8c6")},
        {QStringLiteral("a b"), QStringLiteral("h-7dbde93504122a707f849f2c12bdd9de71b41929")},
        {QString(), QStringLiteral("h-da39a3ee5e6b4b0d3255bfef95601890afd80709")},
        {QStringLiteral("abc\n"), QStringLiteral("h-03cfd743661f07975fa2f1220c5194cbaff48451")},
        {QStringLiteral("ünïcode"), QStringLiteral("h-979fe33b70c7bba489975d94bd4087460722fc85")},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(sanitizeBoxKey(key), expected) << key.toStdString();
        // A key that passes keeps its own length; a replaced one has 2 + 40 = 42 characters,
        // however long it was.
        EXPECT_EQ(sanitizeBoxKey(key).size(), key == expected ? key.size() : 42);
    }
    EXPECT_EQ(boxNameFor(QStringLiteral("CachedAccount"), QStringLiteral("user-7")), QStringLiteral("CachedAccount_user-7"));
}

// Adds the CachedAccount reader, which the typed box needs to turn stored text back into accounts.
// The locator is emptied after each test because it is shared by the whole process.
class EncryptedAccountBoxTest : public SecureBoxManagerTest {
protected:
    void SetUp() override { registerRecordReader<CachedAccount>(ServiceLocator::instance()); }
    void TearDown() override { ServiceLocator::instance().reset(); }

    EncryptedBox<CachedAccount> accounts() { return EncryptedBox<CachedAccount>(logger, QStringLiteral("CachedAccount"), env.manager); }

    // Everything but the id, the name made from it and the password is fixed, so two calls with
    // the same arguments give equal accounts and a test can compare what it read with a newly
    // built one.
    static CachedAccount account(const QString& id, const QString& password)
    {
        CachedAccount a;
        a.id = id;
        a.name = QStringLiteral("Panel ") + id;
        a.username = QStringLiteral("user");
        a.password = password;
        a.url = QStringLiteral("http://panel.example:8080");
        a.createdAt = *Instant::fromUtcFields(2026, 3, 1, 12, 30, 0, 250);
        a.sourceType = AccountSourceType::m3u;
        return a;
    }
};

TEST_F(EncryptedAccountBoxTest, AccountsSurviveARestartInOrderAndNeverInClear)
{
    auto box = accounts();
    runTask(box.put(QStringLiteral("u1"), QStringLiteral("b"), account(QStringLiteral("b"), QStringLiteral("pw-bravo-123"))));
    runTask(box.put(QStringLiteral("u1"), QStringLiteral("a"), account(QStringLiteral("a"), QStringLiteral("pw-alpha-456"))));
    // Writing b a second time replaces its value but keeps its place, so the order read back is b,
    // a with the new password.
    runTask(box.put(QStringLiteral("u1"), QStringLiteral("b"), account(QStringLiteral("b"), QStringLiteral("pw-bravo-789"))));

    env.restart();
    auto again = accounts();
    const std::vector<CachedAccount> expected = {account(QStringLiteral("b"), QStringLiteral("pw-bravo-789")), account(QStringLiteral("a"), QStringLiteral("pw-alpha-456"))};
    EXPECT_EQ(runTask(again.readAll(QStringLiteral("u1"))), expected);
    EXPECT_EQ(runTask(again.get(QStringLiteral("u1"), QStringLiteral("a"))), std::optional<CachedAccount>(expected[1]));
    // An unknown account in a known box gives no value, and a user without a box gives an empty
    // list. Neither is an error.
    EXPECT_EQ(runTask(again.get(QStringLiteral("u1"), QStringLiteral("zzz"))), std::nullopt);
    EXPECT_TRUE(runTask(again.readAll(QStringLiteral("u2"))).empty());

    QFile file(env.pathOf(QStringLiteral("CachedAccount_u1")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("pw-alpha"));
}

TEST_F(EncryptedAccountBoxTest, UnusableKeyRaisesTheSecureStorageException)
{
    env.secureStore->seed(kKeyItem, QStringLiteral("broken"));
    // Caught by hand because the test has to look at the reason inside the exception. FAIL covers
    // the case where nothing is thrown.
    try {
        runTask(accounts().readAll(QStringLiteral("u1")));
        FAIL() << "no exception";
    } catch (const SecureStorageException& error) {
        EXPECT_EQ(error.failure().reason(), SecureStorageFailureReason::corruptKey);
    }
}

TEST_F(EncryptedAccountBoxTest, AfterDestroyOtherBoxesUnderTheOldKeyOpenEmpty)
{
    auto box = accounts();
    runTask(box.put(QStringLiteral("u1"), QStringLiteral("a"), account(QStringLiteral("a"), QStringLiteral("x"))));
    runTask(box.put(QStringLiteral("u2"), QStringLiteral("b"), account(QStringLiteral("b"), QStringLiteral("y"))));
    // Kept so that the end of the test can put the old key back and prove that the set-aside file
    // is still readable.
    const QString oldKey = env.secureStore->values().value(kKeyItem);
    env.restart();

    // Destroying one user's box also removes the key that all boxes share. The file of u2 stays on
    // disk, but nothing can decrypt it from now on.
    runTask(accounts().destroy(QStringLiteral("u1")));
    EXPECT_FALSE(QFile::exists(env.pathOf(QStringLiteral("CachedAccount_u1"))));
    EXPECT_FALSE(env.secureStore->values().contains(kKeyItem));

    log.clear();
    // This read creates a new key, finds that the file does not open under it, sets the file aside
    // and starts an empty box.
    EXPECT_TRUE(runTask(accounts().readAll(QStringLiteral("u2"))).empty());
    EXPECT_NE(env.secureStore->values().value(kKeyItem), oldKey);
    const QStringList recreated = log.linesContaining(QStringLiteral("Recreating undecryptable sensitive box CachedAccount_u2 under a valid key: "));
    EXPECT_EQ(recreated.size(), 1);
    EXPECT_TRUE(recreated.value(0).startsWith(QStringLiteral("[error] [@SecureBoxManager] ")));
    // The kept file's name is in lower case although the box name is not.
    EXPECT_TRUE(recreated.value(0).endsWith(QStringLiteral("(the file is kept as cachedaccount_u2.unreadable)"))) << recreated.value(0).toStdString();

    // The old file is kept, and the old key still reads it.
    runTask(accounts().put(QStringLiteral("u2"), QStringLiteral("c"), account(QStringLiteral("c"), QStringLiteral("z"))));
    // The restart drops the cached key and the open box, so that the files can be swapped and the
    // old key seeded below is really read.
    env.restart();
    ASSERT_TRUE(QFile::remove(env.pathOf(QStringLiteral("CachedAccount_u2"))));
    ASSERT_TRUE(QFile::rename(env.boxStore->unreadablePathFor(QStringLiteral("CachedAccount_u2")), env.pathOf(QStringLiteral("CachedAccount_u2"))));
    env.secureStore->seed(kKeyItem, oldKey);
    const auto kept = runTask(accounts().readAll(QStringLiteral("u2")));
    ASSERT_EQ(kept.size(), 1u);
    // Account b was written under the old key and c under the new one, so finding b shows that the
    // kept file was read.
    EXPECT_EQ(kept[0].id, QStringLiteral("b"));
}

TEST_F(EncryptedAccountBoxTest, ADamagedEntryLosesOnlyThatAccount)
{
    auto box = accounts();
    // Written in this order, the accounts become entries 1, 2 and 3, so the update below hits b.
    for (const char* id : {"a", "b", "c"}) runTask(box.put(QStringLiteral("u1"), QString::fromLatin1(id), account(QString::fromLatin1(id), QStringLiteral("pw"))));
    env.restart();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(env.pathOf(QStringLiteral("CachedAccount_u1")).toUtf8().constData(), &db), SQLITE_OK);
    // Keeps bytes 1 to 30, puts ff in place of byte 31 and appends the rest from byte 32. The
    // length stays the same and one byte is damaged, while the database itself remains valid.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE entries SET data = substr(data, 1, 30) || x'ff' || substr(data, 32) WHERE seq = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    // The direct connection is closed before the manager opens the file, so the two do not compete
    // for it.
    sqlite3_close(db);

    log.clear();
    const auto read = runTask(accounts().readAll(QStringLiteral("u1")));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, QStringLiteral("a"));
    EXPECT_EQ(read[1].id, QStringLiteral("c"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[@SecureBoxManager] Dropped a damaged entry of box CachedAccount_u1 (entry 2: ")).size(), 1);
    // One bad entry is dropped by itself. The box is neither recreated nor set aside, which would
    // have cost a and c as well.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Recreating")).isEmpty());
    EXPECT_FALSE(QFile::exists(env.boxStore->unreadablePathFor(QStringLiteral("CachedAccount_u1"))));
}

TEST_F(EncryptedAccountBoxTest, BoxesOpenDuringAResetAreReopenedUnderTheNewKey)
{
    auto box = accounts();
    runTask(box.put(QStringLiteral("u2"), QStringLiteral("before"), account(QStringLiteral("before"), QStringLiteral("x"))));
    // Keeps a box of another user open across the reset, to see what happens to handles made under
    // the old key.
    const auto heldOpen = runTask(box.open(QStringLiteral("u2")));

    runTask(box.destroy(QStringLiteral("u1")));
    // The reset closes this box too. If it stayed open, later writes would go on under a key that
    // is no longer stored.
    EXPECT_FALSE(heldOpen->isOpen());
    runTask(box.put(QStringLiteral("u2"), QStringLiteral("after"), account(QStringLiteral("after"), QStringLiteral("y"))));

    // What was written after the reset is readable in the next run.
    env.restart();
    // Clears the lines of the first run, so that the check at the end sees what the new run logs.
    log.clear();
    const auto read = runTask(accounts().readAll(QStringLiteral("u2")));
    // The account named before was written under the old key and is gone; only the later one is
    // left.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].id, QStringLiteral("after"));
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Recreating")).isEmpty());
}

TEST_F(EncryptedAccountBoxTest, BoxThatCannotBeReachedIsNeverWiped)
{
    auto box = accounts();
    runTask(box.put(QStringLiteral("u1"), QStringLiteral("a"), account(QStringLiteral("a"), QStringLiteral("x"))));
    env.restart();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(env.pathOf(QStringLiteral("CachedAccount_u1")).toUtf8().constData(), &other), SQLITE_OK);
    // In exclusive locking mode SQLite keeps the file lock after COMMIT until the connection
    // closes, so the manager meets a file that is intact but locked.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(runTask(accounts().readAll(QStringLiteral("u1"))), BoxIoError);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Recreating")).isEmpty());
    // Closing the connection releases the lock, which the final read needs. That read finds the
    // account still there.
    sqlite3_close(other);

    EXPECT_EQ(runTask(accounts().readAll(QStringLiteral("u1"))).size(), 1u);
}

TEST_F(EncryptedAccountBoxTest, DeletedBoxIsOpenedAfreshAndKeepsTheKey)
{
    auto box = accounts();
    runTask(box.put(QStringLiteral("u1"), QStringLiteral("a"), account(QStringLiteral("a"), QStringLiteral("x"))));
    const QString key = env.secureStore->values().value(kKeyItem);
    // Unlike destroy, this removes just the one box. The shared key stays, so boxes of other users
    // remain readable.
    runTask(box.deleteBox(QStringLiteral("u1")));
    EXPECT_FALSE(QFile::exists(env.pathOf(QStringLiteral("CachedAccount_u1"))));
    // The same EncryptedBox object must not hold on to the deleted box: reading opens a new, empty
    // one.
    EXPECT_TRUE(runTask(box.readAll(QStringLiteral("u1"))).empty());
    runTask(box.put(QStringLiteral("u1"), QStringLiteral("b"), account(QStringLiteral("b"), QStringLiteral("x"))));
    EXPECT_EQ(runTask(box.readAll(QStringLiteral("u1"))).size(), 1u);
    EXPECT_EQ(env.secureStore->values().value(kKeyItem), key);
}

TEST_F(EncryptedAccountBoxTest, StoredTextThatIsNotARecordRaises)
{
    // Opens the box through the manager to store raw text that EncryptedBox would not produce
    // itself.
    const auto opened = runTask(env.manager->openEncryptedBox(QStringLiteral("CachedAccount_u1"), logger));
    ASSERT_TRUE(opened.isSuccess());
    runTask((*opened.value())->put(QStringLiteral("bad"), QStringLiteral("{not json")));
    EXPECT_THROW(runTask(accounts().readAll(QStringLiteral("u1"))), AppError);
    // This text is valid JSON but has an id and nothing else, so it fails when the record is built
    // and not when it is parsed.
    runTask((*opened.value())->put(QStringLiteral("bad"), QStringLiteral("{\"id\":\"x\"}")));
    EXPECT_THROW(runTask(accounts().get(QStringLiteral("u1"), QStringLiteral("bad"))), AppError);
}

} // namespace
} // namespace tavelin

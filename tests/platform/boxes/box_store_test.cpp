#include "platform/boxes/box_errors.h"
#include "platform/boxes/box_store.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace tavelin {
namespace {

using testing::runTask;

const QByteArray kKey(32, '\x11');
const QByteArray kOtherKey(32, '\x22');

class BoxStoreTest : public ::testing::Test {
public:
    QTemporaryDir folder;
    std::unique_ptr<BoxStore> store = makeStore();

    std::unique_ptr<BoxStore> makeStore() { return std::make_unique<BoxStore>(folder.path(), std::chrono::milliseconds(0)); }

    std::shared_ptr<Box> open(const QString& name, const QByteArray& key = kKey) { return runTask(store->open(name, key)); }

    // A new run: everything closed, a fresh store over the same folder.
    void restart()
    {
        store->closeAll();
        store = makeStore();
    }

    QByteArray fileBytes(const QString& name)
    {
        QByteArray bytes;
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(store->pathFor(name) + suffix);
            if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
        }
        return bytes;
    }

    void runSql(const QString& name, const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store->pathFor(name).toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

TEST_F(BoxStoreTest, ReopenedBoxHasItsEntriesValuesAndOrder)
{
    auto box = open(QStringLiteral("Mixed"));
    box->put(QStringLiteral("first"), QStringLiteral("one"));
    box->put(QStringLiteral("second"), std::int64_t(-42));
    box->putAll({{QStringLiteral("third"), 2.5}, {QStringLiteral("fourth"), true}, {QStringLiteral("second"), std::int64_t(7)}});
    box->remove(QStringLiteral("first"));
    box->put(QStringLiteral("first"), QStringLiteral("again, now last"));
    const std::vector<Box::Entry> expected = {
        {QStringLiteral("second"), std::int64_t(7)},
        {QStringLiteral("third"), 2.5},
        {QStringLiteral("fourth"), true},
        {QStringLiteral("first"), QStringLiteral("again, now last")},
    };
    EXPECT_EQ(box->entries(), expected);

    restart();
    auto reopened = open(QStringLiteral("mixed"));
    EXPECT_EQ(reopened->entries(), expected);
    reopened->clear();
    restart();
    EXPECT_EQ(open(QStringLiteral("Mixed"))->size(), 0);
}

TEST_F(BoxStoreTest, FileIsNamedInLowerCaseAndHoldsNothingInClear)
{
    auto box = open(QStringLiteral("CachedAccount_User7"));
    box->put(QStringLiteral("account-key-visible?"), QStringLiteral("{\"password\":\"hunter2-secret\"}"));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/cachedaccount_user7.box")));
    EXPECT_FALSE(fileBytes(QStringLiteral("CachedAccount_User7")).contains("hunter2-secret"));
    restart();
    open(QStringLiteral("CachedAccount_User7"));
    const QByteArray bytes = fileBytes(QStringLiteral("CachedAccount_User7"));
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("hunter2-secret"));
    EXPECT_FALSE(bytes.contains("account-key-visible"));
}

TEST_F(BoxStoreTest, DamagedOrForeignFilesAreRecognisedAsUnreadable)
{
    struct Case {
        const char* name;
        std::function<void(BoxStoreTest&)> damage;
        QByteArray key = kKey;
    };
    const std::vector<Case> cases = {
        {"another key", [](BoxStoreTest&) {}, kOtherKey},
        {"truncated", [](BoxStoreTest& t) {
             QFile file(t.store->pathFor(QStringLiteral("victim")));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.resize(file.size() / 2));
         }},
        {"not a database", [](BoxStoreTest& t) {
             QFile file(t.store->pathFor(QStringLiteral("victim")));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(5000, 'x'));
         }},
        {"key check edited by hand", [](BoxStoreTest& t) {
             t.runSql(QStringLiteral("victim"), "UPDATE meta SET value = substr(value, 1, 20) || x'00' || substr(value, 22)");
         }},
        {"key check removed", [](BoxStoreTest& t) { t.runSql(QStringLiteral("victim"), "DELETE FROM meta"); }},
        {"file of another box", [](BoxStoreTest& t) {
             const QString path = t.store->pathFor(QStringLiteral("victim"));
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::copy(t.store->pathFor(QStringLiteral("donor")), path));
         }},
        {"tables of another program", [](BoxStoreTest& t) {
             ASSERT_TRUE(QFile::remove(t.store->pathFor(QStringLiteral("victim"))));
             t.runSql(QStringLiteral("victim"), "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('hi')");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"victim", "donor"}) {
            auto box = open(QString::fromLatin1(name));
            std::vector<Box::Entry> entries;
            for (int i = 0; i < 200; ++i) entries.emplace_back(QStringLiteral("k%1").arg(i), QString(400, QChar(u'a' + i % 26)));
            box->putAll(entries);
        }
        restart();
        c.damage(*this);
        EXPECT_THROW(open(QStringLiteral("victim"), c.key), BoxUnreadableError);
        EXPECT_NO_THROW(store->deleteFromDisk(QStringLiteral("victim")));
        EXPECT_NO_THROW(store->deleteFromDisk(QStringLiteral("donor")));
        EXPECT_FALSE(QFile::exists(store->pathFor(QStringLiteral("victim"))));
        restart();
    }
}

TEST_F(BoxStoreTest, ADamagedEntryCostsOnlyItself)
{
    auto box = open(QStringLiteral("Partly"));
    for (int i = 1; i <= 6; ++i) box->put(QStringLiteral("k%1").arg(i), QStringLiteral("value %1").arg(i));
    restart();
    // Entry 2 changed on disk; entry 4 sealed properly but holding no entry.
    runSql(QStringLiteral("Partly"), "UPDATE entries SET data = substr(data, 1, 20) || x'00' || substr(data, 22) WHERE seq = 2");
    {
        const QByteArray sealed = BoxCipher(kKey).seal(QByteArrayView("\x7f"), QByteArrayView("partly"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store->pathFor(QStringLiteral("Partly")).toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE entries SET data = ? WHERE seq = 4", -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_blob(statement, 1, sealed.constData(), static_cast<int>(sealed.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    auto reopened = open(QStringLiteral("Partly"));
    EXPECT_EQ(reopened->keys(), (QStringList{QStringLiteral("k1"), QStringLiteral("k3"), QStringLiteral("k5"), QStringLiteral("k6")}));
    EXPECT_EQ(reopened->get(QStringLiteral("k3")), BoxValue(QStringLiteral("value 3")));
    EXPECT_EQ(reopened->takeDroppedEntries(),
        (QStringList{QStringLiteral("entry 2: the entry fails authentication"), QStringLiteral("entry 4: the entry is malformed")}));
    EXPECT_TRUE(open(QStringLiteral("partly"))->takeDroppedEntries().isEmpty()) << "reported once per opening";

    // New entries never land on a damaged one's place.
    reopened->put(QStringLiteral("k7"), QStringLiteral("value 7"));
    reopened->put(QStringLiteral("k2"), QStringLiteral("written again"));
    restart();
    auto again = open(QStringLiteral("Partly"));
    EXPECT_EQ(again->keys(), (QStringList{QStringLiteral("k1"), QStringLiteral("k3"), QStringLiteral("k5"), QStringLiteral("k6"),
                                 QStringLiteral("k7"), QStringLiteral("k2")}));
    EXPECT_EQ(again->get(QStringLiteral("k2")), BoxValue(QStringLiteral("written again")));
}

TEST_F(BoxStoreTest, AnUnreadableFileIsMovedAsideWithOneCopyPerBox)
{
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    open(QStringLiteral("Aside"))->put(QStringLiteral("first"), QStringLiteral("under the old key"));
    restart();
    const QByteArray firstFile = bytesOf(store->pathFor(QStringLiteral("Aside")));
    ASSERT_FALSE(firstFile.isEmpty());
    EXPECT_THROW(open(QStringLiteral("Aside"), kOtherKey), BoxUnreadableError);
    store->moveAside(QStringLiteral("Aside"));
    EXPECT_FALSE(QFile::exists(store->pathFor(QStringLiteral("Aside"))));
    EXPECT_EQ(bytesOf(folder.path() + QStringLiteral("/aside.unreadable")), firstFile);
    EXPECT_EQ(open(QStringLiteral("Aside"), kOtherKey)->size(), 0);

    // The copy is a box file of the old key: put back, it opens with it.
    restart();
    ASSERT_TRUE(QFile::remove(store->pathFor(QStringLiteral("Aside"))));
    ASSERT_TRUE(QFile::copy(store->unreadablePathFor(QStringLiteral("Aside")), store->pathFor(QStringLiteral("Aside"))));
    EXPECT_EQ(open(QStringLiteral("Aside"))->get(QStringLiteral("first")), BoxValue(QStringLiteral("under the old key")));

    // A later unreadable file replaces the copy; deleting the box removes both.
    open(QStringLiteral("Aside"))->put(QStringLiteral("second"), true);
    restart();
    const QByteArray secondFile = bytesOf(store->pathFor(QStringLiteral("Aside")));
    store->moveAside(QStringLiteral("Aside"));
    EXPECT_EQ(bytesOf(store->unreadablePathFor(QStringLiteral("Aside"))), secondFile);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("aside*")}, QDir::Files), QStringList{QStringLiteral("aside.unreadable")});
    open(QStringLiteral("Aside"))->put(QStringLiteral("third"), true);
    store->deleteFromDisk(QStringLiteral("Aside"));
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("aside*")}, QDir::Files).isEmpty());
}

TEST_F(BoxStoreTest, UnreachableFileIsAnIoErrorAndLeftAlone)
{
    auto box = open(QStringLiteral("Held"));
    box->put(QStringLiteral("account"), QStringLiteral("precious"));
    restart();

    // Another process holding the file's lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store->pathFor(QStringLiteral("Held")).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(open(QStringLiteral("Held")), BoxIoError);
    sqlite3_close(other);
    EXPECT_EQ(open(QStringLiteral("Held"))->get(QStringLiteral("account")), BoxValue(QStringLiteral("precious")));

    // A folder where the file should be.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("blocked.box")));
    EXPECT_THROW(open(QStringLiteral("Blocked")), BoxIoError);
    EXPECT_THROW(store->deleteFromDisk(QStringLiteral("Blocked")), BoxIoError);
    EXPECT_TRUE(QFileInfo(store->pathFor(QStringLiteral("Blocked"))).isDir());
}

TEST_F(BoxStoreTest, OpensThatStartTogetherShareOneBox)
{
    auto first = store->open(QStringLiteral("Shared"), kKey);
    auto second = store->open(QStringLiteral("SHARED"), kKey);
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(open(QStringLiteral("shared")), a);
}

TEST_F(BoxStoreTest, DeletedBoxIsClosedAndRefusesWrites)
{
    auto box = open(QStringLiteral("Gone"));
    box->put(QStringLiteral("a"), true);
    store->deleteFromDisk(QStringLiteral("Gone"));
    EXPECT_FALSE(box->isOpen());
    EXPECT_FALSE(QFile::exists(store->pathFor(QStringLiteral("Gone"))));
    EXPECT_THROW(box->put(QStringLiteral("b"), true), BoxClosedError);
    auto again = open(QStringLiteral("Gone"));
    EXPECT_NE(again, box);
    EXPECT_EQ(again->size(), 0);
}

TEST_F(BoxStoreTest, DeletionWhileOpeningGivesABoxOnAFileThatExists)
{
    // The worker may finish before the deletion is even asked for (the open
    // then completes at once and the deletion closes that box, as it should);
    // the case under test is a deletion while the worker is still loading, so
    // try until that happens.
    for (int attempt = 0; attempt < 50; ++attempt) {
        open(QStringLiteral("Race"))->put(QStringLiteral("old"), true);
        restart();
        auto opening = store->open(QStringLiteral("Race"), kKey);
        store->deleteFromDisk(QStringLiteral("Race"));
        auto box = runTask(std::move(opening));
        if (!box->isOpen()) {
            restart();
            continue;
        }
        EXPECT_FALSE(box->contains(QStringLiteral("old")));
        box->put(QStringLiteral("new"), true);
        restart();
        EXPECT_EQ(open(QStringLiteral("Race"))->keys(), QStringList{QStringLiteral("new")});
        return;
    }
    FAIL() << "the deletion never came while the box was being opened";
}

} // namespace
} // namespace tavelin

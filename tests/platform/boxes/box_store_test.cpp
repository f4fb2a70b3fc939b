/*
 * Exercises BoxStore and Box against real SQLite files in a temporary folder, from plain reopening
 * to damage, lock contention and a killed process. A typical test writes through a box, calls
 * restart() so that the next open has to read the file, and compares entries and their order with
 * what was written. Damage and locks come from raw sqlite3 connections and QFile, which go around
 * the store. runTask drives one task to its end; tests about overlapping work keep several tasks
 * unawaited first and run them afterwards, so the order of those lines is what is being tested.
 */
#include "platform/boxes/box_errors.h"
#include "platform/boxes/box_store.h"
#include "tests/support/run_task.h"
#include "tests/support/source_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace tavelin {
namespace {

using testing::runTask;

// The two keys differ in every byte. kKey also opens the stored fixture file copied in by a later
// test, so changing it makes that file unreadable.
const QByteArray kKey(32, '\x11');
const QByteArray kOtherKey(32, '\x22');

// The range is half open and the number goes on both key and value: numbered("k", 0, 3, "v") gives
// k0=v0, k1=v1, k2=v2. An entry whose number differs between key and value therefore shows a
// mix-up.
std::vector<Box::Entry> numbered(const QString& prefix, int from, int to, const QString& value)
{
    std::vector<Box::Entry> entries;
    for (int i = from; i < to; ++i) entries.emplace_back(prefix + QString::number(i), value + QString::number(i));
    return entries;
}

// Keeps the order of the entries, so the result can be compared directly with keys() and
// readKeys().
QStringList keysOf(const std::vector<Box::Entry>& entries)
{
    QStringList keys;
    for (const auto& [key, value] : entries) keys.append(key);
    return keys;
}

// The folder is declared before the store because the store's initialiser reads its path.
// Destruction runs the other way round, so the store goes before QTemporaryDir removes the files.
class BoxStoreTest : public ::testing::Test {
public:
    QTemporaryDir folder;
    std::unique_ptr<BoxStore> store = makeStore();

    // The zero is how long a write or an open waits for a lock held elsewhere, so a contended file
    // fails at once instead of stalling the test. Tests that need waiting put a store of their own
    // in place.
    std::unique_ptr<BoxStore> makeStore() { return std::make_unique<BoxStore>(folder.path(), std::chrono::milliseconds(0)); }

    // Runs the open to its end, so the caller gets a finished box or the exception the open threw.
    std::shared_ptr<Box> open(const QString& name, const QByteArray& key = kKey) { return runTask(store->open(name, key)); }

    // A new run: everything closed, a fresh store over the same folder.
    void restart()
    {
        // Closing has to finish before the store is replaced: the new store is built while the old
        // one still exists, and its opens must find the file released and fully written.
        runTask(store->closeAll());
        store = makeStore();
    }

    QByteArray fileBytes(const QString& name)
    {
        QByteArray bytes;
        // Recent writes may still sit in the write-ahead log and not in the main file, so a search
        // for clear text has to cover both. A file that is not there adds nothing.
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(store->pathFor(name) + suffix);
            if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
        }
        return bytes;
    }

    // Works on the file behind the store's back, so call it after restart(), when no box has the
    // file open. sqlite3_open creates a missing file, which one of the damage cases relies on. A
    // failed ASSERT leaves this helper but not the test that called it.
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
    runTask(box->put(QStringLiteral("first"), QStringLiteral("one")));
    runTask(box->put(QStringLiteral("second"), std::int64_t(-42)));
    runTask(box->putAll({{QStringLiteral("third"), 2.5}, {QStringLiteral("fourth"), true}, {QStringLiteral("second"), std::int64_t(7)}}));
    runTask(box->remove(QStringLiteral("first")));
    // A put on an existing key keeps its place, while a removed key that is put again goes last.
    // Here "second" changes from -42 to 7 and stays ahead of "third", and "first" ends up behind
    // "fourth".
    runTask(box->put(QStringLiteral("first"), QStringLiteral("again, now last")));
    const std::vector<Box::Entry> expected = {
        {QStringLiteral("second"), std::int64_t(7)},
        {QStringLiteral("third"), 2.5},
        {QStringLiteral("fourth"), true},
        {QStringLiteral("first"), QStringLiteral("again, now last")},
    };
    EXPECT_EQ(box->entries(), expected);

    restart();
    // The other spelling must lead to the same box, as names are matched without regard to case.
    auto reopened = open(QStringLiteral("mixed"));
    EXPECT_EQ(reopened->entries(), expected);
    runTask(reopened->clear());
    restart();
    EXPECT_EQ(open(QStringLiteral("Mixed"))->size(), 0);
}

TEST_F(BoxStoreTest, FileIsNamedInLowerCaseAndHoldsNothingInClear)
{
    auto box = open(QStringLiteral("CachedAccount_User7"));
    runTask(box->put(QStringLiteral("account-key-visible?"), QStringLiteral("{\"password\":\"hunter2-secret\"}")));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/cachedaccount_user7.box")));
    // Checked while the box is still open, when the entry may be in the log alone, and again below
    // after a close and a reopen.
    EXPECT_FALSE(fileBytes(QStringLiteral("CachedAccount_User7")).contains("hunter2-secret"));
    restart();
    open(QStringLiteral("CachedAccount_User7"));
    const QByteArray bytes = fileBytes(QStringLiteral("CachedAccount_User7"));
    // Guards the two checks after it: a missing or empty file would contain no clear text either
    // and let them pass for nothing.
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("hunter2-secret"));
    EXPECT_FALSE(bytes.contains("account-key-visible"));
}

// The mode bits of a file or folder, as ls shows them.
int modeOf(const QString& path)
{
    struct stat status {};
    // Returns -1 when the path cannot be read, which equals no real mode, so a missing file fails
    // the comparison. The mask drops the file type bits and keeps the permissions, giving 0600 for
    // a regular file instead of 0100600.
    if (::stat(path.toUtf8().constData(), &status) != 0) return -1;
    return static_cast<int>(status.st_mode & 07777);
}

TEST_F(BoxStoreTest, BoxesTheirCompanionFilesAndTheirFolderAreTheOwnersAlone)
{
    // A folder that does not exist yet, so its mode comes from the store and not from
    // QTemporaryDir.
    const QString boxes = folder.path() + QStringLiteral("/boxes");
    store = std::make_unique<BoxStore>(boxes, std::chrono::milliseconds(0));
    const auto check = [&](const char* when) {
        store->initialize();
        auto box = open(QStringLiteral("Accounts"));
        runTask(box->put(QStringLiteral("account"), QStringLiteral("secret")));
        const QString path = store->pathFor(QStringLiteral("Accounts"));
        EXPECT_EQ(modeOf(boxes), 0700) << when;
        // The box must still be open here: SQLite removes the -wal and -shm files when the last
        // connection closes, and modeOf would then return -1.
        for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
            EXPECT_EQ(modeOf(file), 0600) << when << ": " << file.toStdString();
        }
        runTask(store->closeAll());
    };
    check("a new box");

    // A box an earlier version left readable to everyone is narrowed when opened.
    const QString path = store->pathFor(QStringLiteral("Accounts"));
    // Both file and folder are widened while everything is closed, and a new store then takes them
    // over, so the second check shows that existing modes are corrected and not just new ones set
    // well.
    ASSERT_EQ(::chmod(path.toUtf8().constData(), 0644), 0);
    ASSERT_EQ(::chmod(boxes.toUtf8().constData(), 0755), 0);
    store = std::make_unique<BoxStore>(boxes, std::chrono::milliseconds(0));
    check("an older box");
}

TEST_F(BoxStoreTest, DamagedOrForeignFilesAreRecognisedAsUnreadable)
{
    // One way to spoil the closed "victim" file, and the key it is opened with afterwards. The key
    // defaults to the right one, so that in every case but the first the damage alone must cause
    // the refusal.
    struct Case {
        const char* name;
        std::function<void(BoxStoreTest&)> damage;
        QByteArray key = kKey;
    };
    const std::vector<Case> cases = {
        {"another key", [](BoxStoreTest&) {}, kOtherKey},
        {"truncated", [](BoxStoreTest& t) {
             // The box holds 200 values of 400 characters, so the file spans many pages and half
             // of it is a real loss of data.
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
             // Changes exactly one byte whatever it held: byte 21 becomes 01 if it was 00, and 00
             // otherwise. Writing a fixed byte could happen to match the old one and damage
             // nothing.
             t.runSql(QStringLiteral("victim"), "UPDATE meta SET value = substr(value, 1, 20) || iif(substr(value, 21, 1) = x'00', x'01', x'00') || substr(value, 22)");
         }},
        {"key check removed", [](BoxStoreTest& t) { t.runSql(QStringLiteral("victim"), "DELETE FROM meta"); }},
        {"file of another box", [](BoxStoreTest& t) {
             // Both boxes are written with the same key and the same entries, so the refusal must
             // rest on which box the file was made for. The old file is removed first because
             // QFile::copy does not overwrite.
             const QString path = t.store->pathFor(QStringLiteral("victim"));
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::copy(t.store->pathFor(QStringLiteral("donor")), path));
         }},
        {"tables of another program", [](BoxStoreTest& t) {
             // With the file gone, runSql starts a new database: valid SQLite, but without the
             // tables of a box.
             ASSERT_TRUE(QFile::remove(t.store->pathFor(QStringLiteral("victim"))));
             t.runSql(QStringLiteral("victim"), "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('hi')");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both boxes are built afresh for each case, since the end of the previous round deleted
        // them.
        for (const char* name : {"victim", "donor"}) {
            auto box = open(QString::fromLatin1(name));
            std::vector<Box::Entry> entries;
            for (int i = 0; i < 200; ++i) entries.emplace_back(QStringLiteral("k%1").arg(i), QString(400, QChar(u'a' + i % 26)));
            runTask(box->putAll(entries));
        }
        // The damage must meet a closed file. With a connection still open, the log or cached
        // pages could hide the change or write over it.
        restart();
        c.damage(*this);
        // The exact type matters: a BoxIoError stands for a file out of reach, as a later test
        // shows, and would fail here. The deletion that follows has to work on a file that cannot
        // be opened.
        EXPECT_THROW(open(QStringLiteral("victim"), c.key), BoxUnreadableError);
        EXPECT_NO_THROW(runTask(store->deleteFromDisk(QStringLiteral("victim"))));
        EXPECT_NO_THROW(runTask(store->deleteFromDisk(QStringLiteral("donor"))));
        EXPECT_FALSE(QFile::exists(store->pathFor(QStringLiteral("victim"))));
        restart();
    }
}

TEST_F(BoxStoreTest, ADamagedEntryCostsOnlyItself)
{
    auto box = open(QStringLiteral("Partly"));
    // Each put is awaited on its own, so the rows are numbered in this order and entry n holds key
    // kn. The SQL below picks its rows by that.
    for (int i = 1; i <= 6; ++i) runTask(box->put(QStringLiteral("k%1").arg(i), QStringLiteral("value %1").arg(i)));
    restart();
    // Entry 2 changed on disk; entry 4 sealed properly but holding no entry.
    runSql(QStringLiteral("Partly"), "UPDATE entries SET data = substr(data, 1, 20) || iif(substr(data, 21, 1) = x'00', x'01', x'00') || substr(data, 22) WHERE seq = 2");
    {
        // Sealed with the right key and the box's lower-case name, so it passes authentication,
        // but the one byte inside does not decode to an entry. That reaches the second kind of
        // failure, which a flipped byte cannot.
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
    // A dropped entry is reported by its number, with a different reason for each of the two
    // failures. Taking the list also empties it: the next line opens the same box again and finds
    // nothing.
    EXPECT_EQ(reopened->takeDroppedEntries(),
        (QStringList{QStringLiteral("entry 2: the entry fails authentication"), QStringLiteral("entry 4: the entry is malformed")}));
    EXPECT_TRUE(open(QStringLiteral("partly"))->takeDroppedEntries().isEmpty()) << "reported once per opening";

    // New entries never land on a damaged one's place.
    runTask(reopened->put(QStringLiteral("k7"), QStringLiteral("value 7")));
    // k2 was dropped on opening, so this counts as a new key and goes behind k7 and not back to
    // second place. The reopening below shows that neither new entry was lost to a damaged row.
    runTask(reopened->put(QStringLiteral("k2"), QStringLiteral("written again")));
    restart();
    auto again = open(QStringLiteral("Partly"));
    EXPECT_EQ(again->keys(), (QStringList{QStringLiteral("k1"), QStringLiteral("k3"), QStringLiteral("k5"), QStringLiteral("k6"),
                                 QStringLiteral("k7"), QStringLiteral("k2")}));
    EXPECT_EQ(again->get(QStringLiteral("k2")), BoxValue(QStringLiteral("written again")));
}

TEST_F(BoxStoreTest, ABoxFileWrittenByAnEarlierBuildOpensWithItsEntriesInOrder)
{
    // Written with the key of these tests: a text with letters beyond ASCII,
    // a number, a real, a truth, an entry removed and one put after it.
    const QString fixture = testing::sourceFolderOf(__FILE__).filePath(QStringLiteral("data/cachedmovie_written.box"));
    // The copy must be in place before the first open, which would otherwise start an empty box.
    // The box name has to fit the file as well, as a file made for another box is refused.
    ASSERT_TRUE(QFile::copy(fixture, store->pathFor(QStringLiteral("CachedMovie_Written"))));
    auto box = open(QStringLiteral("CachedMovie_Written"));
    const std::vector<Box::Entry> expected = {
        {QStringLiteral("100001"), QStringLiteral("{\"movie\":{\"name\":\"Der Film – ein Titel\"},\"accountId\":\"a\"}")},
        {QStringLiteral("count"), std::int64_t(-42)},
        {QStringLiteral("ratio"), 2.5},
        {QStringLiteral("done"), true},
        {QStringLiteral("100003"), QStringLiteral("third")},
    };
    EXPECT_EQ(box->entries(), expected);
    EXPECT_TRUE(box->takeDroppedEntries().isEmpty());

    // And it takes writes as any other.
    runTask(box->put(QStringLiteral("100004"), QStringLiteral("fourth")));
    restart();
    EXPECT_EQ(open(QStringLiteral("CachedMovie_Written"))->keys(),
        (QStringList{QStringLiteral("100001"), QStringLiteral("count"), QStringLiteral("ratio"), QStringLiteral("done"), QStringLiteral("100003"),
            QStringLiteral("100004")}));
}

TEST_F(BoxStoreTest, ALargeBoxOpensInItsOrderLosingOnlyItsDamagedEntries)
{
    // Large enough to be opened in several parts side by side; one damaged
    // entry near the start, one in the middle and one near the end. Values
    // grow and shrink from one entry to the next, so that each must come
    // out at its own length whatever the entry before it held.
    constexpr int kEntries = 20000;
    std::vector<Box::Entry> written = numbered(QStringLiteral("k"), 0, kEntries, QStringLiteral("v"));
    // The padding runs through multiples of 40 up to 400: entries 0 to 4 get 0, 280, 120, 400 and
    // 240 characters. The letter takes two bytes in UTF-8, so a length counted in characters where
    // bytes are meant would show.
    for (int i = 0; i < kEntries; ++i) std::get<QString>(written[i].second) += QString((i * 7) % 11 * 40, u'é');
    runTask(open(QStringLiteral("Wide"))->putAll(written));
    restart();
    runSql(QStringLiteral("Wide"),
        "UPDATE entries SET data = substr(data, 1, 20) || iif(substr(data, 21, 1) = x'00', x'01', x'00') || substr(data, 22) "
        "WHERE seq IN (2, 10001, 19999)");

    auto box = open(QStringLiteral("Wide"));
    std::vector<Box::Entry> expected = written;
    // Entry n holds key k(n-1).
    for (const int seq : {19999, 10001, 2}) expected.erase(expected.begin() + (seq - 1));
    EXPECT_EQ(box->entries(), expected);
    // The report must come in file order, even though the parts are opened side by side and may
    // finish in any order.
    EXPECT_EQ(box->takeDroppedEntries(), (QStringList{QStringLiteral("entry 2: the entry fails authentication"),
                                             QStringLiteral("entry 10001: the entry fails authentication"),
                                             QStringLiteral("entry 19999: the entry fails authentication")}));
}

TEST_F(BoxStoreTest, AnUnreadableFileIsMovedAsideWithOneCopyPerBox)
{
    // A missing file gives an empty array. The check that firstFile is not empty keeps the later
    // comparison from being one of nothing with nothing.
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    runTask(open(QStringLiteral("Aside"))->put(QStringLiteral("first"), QStringLiteral("under the old key")));
    restart();
    const QByteArray firstFile = bytesOf(store->pathFor(QStringLiteral("Aside")));
    ASSERT_FALSE(firstFile.isEmpty());
    // The failed open must leave the file where it is, as moveAside needs it afterwards. Once it
    // is moved, the same name and key start an empty box.
    EXPECT_THROW(open(QStringLiteral("Aside"), kOtherKey), BoxUnreadableError);
    runTask(store->moveAside(QStringLiteral("Aside")));
    EXPECT_FALSE(QFile::exists(store->pathFor(QStringLiteral("Aside"))));
    EXPECT_EQ(bytesOf(folder.path() + QStringLiteral("/aside.unreadable")), firstFile);
    EXPECT_EQ(open(QStringLiteral("Aside"), kOtherKey)->size(), 0);

    // The copy is a box file of the old key: put back, it opens with it.
    restart();
    // The empty box made under the other key is in the way, and QFile::copy would refuse to
    // replace it.
    ASSERT_TRUE(QFile::remove(store->pathFor(QStringLiteral("Aside"))));
    ASSERT_TRUE(QFile::copy(store->unreadablePathFor(QStringLiteral("Aside")), store->pathFor(QStringLiteral("Aside"))));
    EXPECT_EQ(open(QStringLiteral("Aside"))->get(QStringLiteral("first")), BoxValue(QStringLiteral("under the old key")));

    // A later unreadable file replaces the copy; deleting the box removes both.
    runTask(open(QStringLiteral("Aside"))->put(QStringLiteral("second"), true));
    restart();
    const QByteArray secondFile = bytesOf(store->pathFor(QStringLiteral("Aside")));
    // This file opens perfectly well with its key: moveAside takes whatever is there and does not
    // test it first. The folder listing below also shows that no log or shared-memory file stays
    // behind.
    runTask(store->moveAside(QStringLiteral("Aside")));
    EXPECT_EQ(bytesOf(store->unreadablePathFor(QStringLiteral("Aside"))), secondFile);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("aside*")}, QDir::Files), QStringList{QStringLiteral("aside.unreadable")});
    runTask(open(QStringLiteral("Aside"))->put(QStringLiteral("third"), true));
    runTask(store->deleteFromDisk(QStringLiteral("Aside")));
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("aside*")}, QDir::Files).isEmpty());
}

TEST_F(BoxStoreTest, UnreachableFileIsAnIoErrorAndLeftAlone)
{
    auto box = open(QStringLiteral("Held"));
    runTask(box->put(QStringLiteral("account"), QStringLiteral("precious")));
    restart();

    // Another process holding the file's lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store->pathFor(QStringLiteral("Held")).toUtf8().constData(), &other), SQLITE_OK);
    // In exclusive locking mode SQLite keeps the file lock after COMMIT until the connection
    // closes, so the store cannot even read. The file itself is whole, which is why the error must
    // not be BoxUnreadableError, and the open after the close finds the entry.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(open(QStringLiteral("Held")), BoxIoError);
    sqlite3_close(other);
    EXPECT_EQ(open(QStringLiteral("Held"))->get(QStringLiteral("account")), BoxValue(QStringLiteral("precious")));

    // A folder where the file should be.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("blocked.box")));
    EXPECT_THROW(open(QStringLiteral("Blocked")), BoxIoError);
    EXPECT_THROW(runTask(store->deleteFromDisk(QStringLiteral("Blocked"))), BoxIoError);
    EXPECT_TRUE(QFileInfo(store->pathFor(QStringLiteral("Blocked"))).isDir());
}

TEST_F(BoxStoreTest, OpensThatStartTogetherShareOneBox)
{
    // Both opens are started before either is awaited, and under different spellings, so the
    // second has to join the one in progress. Two separate boxes on one file would each keep a
    // view of their own.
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
    runTask(box->put(QStringLiteral("a"), true));
    runTask(store->deleteFromDisk(QStringLiteral("Gone")));
    EXPECT_FALSE(box->isOpen());
    EXPECT_FALSE(QFile::exists(store->pathFor(QStringLiteral("Gone"))));
    EXPECT_THROW(runTask(box->put(QStringLiteral("b"), true)), BoxClosedError);
    auto again = open(QStringLiteral("Gone"));
    // The old box is still held here, so its address cannot be reused and the comparison really
    // tells two boxes apart.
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
        runTask(open(QStringLiteral("Race"))->put(QStringLiteral("old"), true));
        restart();
        auto opening = store->open(QStringLiteral("Race"), kKey);
        runTask(store->deleteFromDisk(QStringLiteral("Race")));
        auto box = runTask(std::move(opening));
        // A closed box means the open had finished before the deletion and was closed by it, so
        // this round proves nothing and starts over.
        if (!box->isOpen()) {
            restart();
            continue;
        }
        EXPECT_FALSE(box->contains(QStringLiteral("old")));
        // The write and the reopening show that the box has a file under its name: on one already
        // removed, the new entry would be gone after the restart.
        runTask(box->put(QStringLiteral("new"), true));
        restart();
        EXPECT_EQ(open(QStringLiteral("Race"))->keys(), QStringList{QStringLiteral("new")});
        return;
    }
    FAIL() << "the deletion never came while the box was being opened";
}

TEST_F(BoxStoreTest, WritesAskedForTogetherLandInOrderAndShowOnlyOnceOnDisk)
{
    // Writes wait for the lock here (the bound only ends a hung test).
    store = std::make_unique<BoxStore>(folder.path(), std::chrono::seconds(30));
    auto box = open(QStringLiteral("Queue"));
    runTask(box->put(QStringLiteral("a"), QStringLiteral("old")));
    // Another connection holds the write lock, so none of the writes below
    // can reach the file until it lets go.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store->pathFor(QStringLiteral("Queue")).toUtf8().constData(), &other), SQLITE_OK);
    // Takes the write lock but leaves readers alone, so the box stays readable while its writes
    // wait.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Asked for one after the other without waiting, as callers that do not
    // await each other do.
    auto update = box->put(QStringLiteral("a"), QStringLiteral("new"));
    auto add = box->put(QStringLiteral("b"), std::int64_t(1));
    auto removal = box->remove(QStringLiteral("a"));
    auto again = box->put(QStringLiteral("a"), QStringLiteral("again, now after b"));
    auto several = box->putAll({{QStringLiteral("c"), true}, {QStringLiteral("b"), std::int64_t(2)}});
    // Turning the event loop gives the waiting writes a chance to show too early, which the next
    // checks would catch.
    QElapsedTimer turning;
    turning.start();
    while (turning.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(box->get(QStringLiteral("a")), BoxValue(QStringLiteral("old")));
    EXPECT_FALSE(box->contains(QStringLiteral("b")));
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    runTask(std::move(update));
    runTask(std::move(add));
    runTask(std::move(removal));
    runTask(std::move(again));
    runTask(std::move(several));
    // Step by step: a is updated in place, b is added, a is removed and comes back behind b, then
    // c goes last while b only changes its value. That gives b=2, a, c; any other order of the
    // writes would end differently.
    const std::vector<Box::Entry> expected = {
        {QStringLiteral("b"), std::int64_t(2)},
        {QStringLiteral("a"), QStringLiteral("again, now after b")},
        {QStringLiteral("c"), true},
    };
    EXPECT_EQ(box->entries(), expected);
    restart();
    EXPECT_EQ(open(QStringLiteral("Queue"))->entries(), expected);

    // A box in memory takes its writes at once.
    auto memory = store->openInMemory(QStringLiteral("Memory"));
    auto put = memory->put(QStringLiteral("k"), true);
    EXPECT_TRUE(memory->contains(QStringLiteral("k")));
    runTask(std::move(put));
}

TEST_F(BoxStoreTest, LargeWritesAndReadsOnWorkersKeepTheOrderAndSeeTheBoxAsItStood)
{
    auto box = open(QStringLiteral("Large"));
    std::vector<Box::Entry> first = numbered(QStringLiteral("k"), 0, 6000, QStringLiteral("v"));
    // The batch has 6001 entries but 6000 keys. The repeated k10 keeps its place at index 10 and
    // takes the later value.
    first.emplace_back(QStringLiteral("k10"), QStringLiteral("later wins"));
    runTask(box->putAll(first));
    ASSERT_EQ(box->size(), 6000);
    EXPECT_EQ(box->get(QStringLiteral("k10")), BoxValue(QStringLiteral("later wins")));

    // A read on a worker sees the box as it stood when it was asked for.
    auto reading = box->readEntries();
    QStringList removed;
    for (int i = 5000; i < 6000; ++i) removed.append(QStringLiteral("k%1").arg(i));
    // Neither this nor the removal is awaited before the read's result is collected, so the read
    // overlaps writes that change every entry it should return. It must still give all 6000 with
    // their old values.
    auto updating = box->putAll(numbered(QStringLiteral("k"), 0, 5000, QStringLiteral("w")));
    auto removing = box->removeAll(removed);
    const std::vector<Box::Entry> before = runTask(std::move(reading));
    ASSERT_EQ(before.size(), 6000u);
    EXPECT_EQ(before[10], Box::Entry(QStringLiteral("k10"), QStringLiteral("later wins")));
    EXPECT_EQ(before.back(), Box::Entry(QStringLiteral("k5999"), QStringLiteral("v5999")));
    runTask(std::move(updating));
    runTask(std::move(removing));
    EXPECT_EQ(box->entries(), numbered(QStringLiteral("k"), 0, 5000, QStringLiteral("w")));

    // Small writes that grow the index past its room, and one taken in while
    // a read still holds the index.
    for (int start = 0; start < 4500; start += 1500) runTask(box->putAll(numbered(QStringLiteral("n"), start, start + 1500, QStringLiteral("x"))));
    auto holding = box->readKeys();
    runTask(box->put(QStringLiteral("last"), QStringLiteral("one")));
    // 5000 keys k and 4500 keys n make 9500. The put of "last" has already finished, yet the read
    // asked for before it must not contain it.
    EXPECT_EQ(runTask(std::move(holding)).size(), 9500);
    std::vector<Box::Entry> expected = numbered(QStringLiteral("k"), 0, 5000, QStringLiteral("w"));
    for (auto& entry : numbered(QStringLiteral("n"), 0, 4500, QStringLiteral("x"))) expected.push_back(std::move(entry));
    expected.emplace_back(QStringLiteral("last"), QStringLiteral("one"));
    EXPECT_EQ(box->entries(), expected);
    EXPECT_EQ(runTask(box->readKeys()), keysOf(expected));
    restart();
    EXPECT_EQ(runTask(open(QStringLiteral("Large"))->readEntries()), expected);
}

TEST_F(BoxStoreTest, AFailedWriteLeavesTheBoxAsItWasAndLaterWritesLand)
{
    auto box = open(QStringLiteral("Contended"));
    runTask(box->put(QStringLiteral("kept"), QStringLiteral("yes")));
    // Another process holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store->pathFor(QStringLiteral("Contended")).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // With no waiting time the write fails at once. The batch holds a new key and a change to an
    // old one, and neither may show afterwards, in the box or, after the restart, in the file.
    EXPECT_THROW(runTask(box->putAll({{QStringLiteral("lost"), true}, {QStringLiteral("kept"), QStringLiteral("no")}})), BoxIoError);
    EXPECT_EQ(box->entries(), (std::vector<Box::Entry>{{QStringLiteral("kept"), QStringLiteral("yes")}}));
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    runTask(box->putAll({{QStringLiteral("new"), std::int64_t(2)}, {QStringLiteral("kept"), QStringLiteral("changed")}}));
    const std::vector<Box::Entry> expected = {{QStringLiteral("kept"), QStringLiteral("changed")}, {QStringLiteral("new"), std::int64_t(2)}};
    EXPECT_EQ(box->entries(), expected);
    restart();
    EXPECT_EQ(open(QStringLiteral("Contended"))->entries(), expected);
}

TEST_F(BoxStoreTest, ClosingLetsTheWritesAskedForBeforeReachTheFileFirst)
{
    // Opened again while the closed box still writes: the new box has it all.
    auto box = open(QStringLiteral("Reopened"));
    auto writing = box->putAll(numbered(QStringLiteral("k"), 0, 3000, QStringLiteral("v")));
    box->close();
    // The earlier putAll may still be running at this point: closing refuses new writes straight
    // away but lets those already accepted finish.
    EXPECT_THROW(runTask(box->put(QStringLiteral("late"), true)), BoxClosedError);
    auto reopened = open(QStringLiteral("Reopened"));
    EXPECT_NE(reopened, box);
    EXPECT_EQ(reopened->size(), 3000);
    // The write succeeds although its box was closed in the meantime; it must not end in
    // BoxClosedError.
    runTask(std::move(writing));

    // Deleted while it writes: the deletion waits, and nothing comes back.
    auto more = reopened->putAll(numbered(QStringLiteral("m"), 0, 3000, QStringLiteral("v")));
    runTask(store->deleteFromDisk(QStringLiteral("Reopened")));
    runTask(std::move(more));
    EXPECT_FALSE(QFile::exists(store->pathFor(QStringLiteral("Reopened"))));
    EXPECT_FALSE(QFile::exists(store->pathFor(QStringLiteral("Reopened")) + QStringLiteral("-wal")));
    EXPECT_EQ(open(QStringLiteral("Reopened"))->size(), 0);
}

// The part of the next test that runs in a child process, which is killed
// while a large write is under way.
constexpr char kKillFolder[] = "TAVELIN_BOX_KILL_FOLDER";

// Each line is printed after the state it reports is reached and flushed at once, as SIGKILL
// discards what is still buffered. "done" therefore means that the small put had completed before
// the parent could read the word.
void writeUntilKilled(const QString& folder)
{
    BoxStore store(folder, std::chrono::milliseconds(0));
    auto box = runTask(store.open(QStringLiteral("Killed"), kKey));
    runTask(box->put(QStringLiteral("done"), QStringLiteral("reported")));
    std::printf("done\n");
    std::fflush(stdout);
    const QString wal = store.pathFor(QStringLiteral("Killed")) + QStringLiteral("-wal");
    // Measured after the small put, so that the growth seen below comes from the large write
    // alone.
    const qint64 walBefore = QFileInfo(wal).size();
    auto large = box->putAll(numbered(QStringLiteral("big"), 0, 20000, QString(2000, u'x')));
    // Killed once the write has reached the journal, before it is done.
    QElapsedTimer waited;
    waited.start();
    // The large write carries about 40 million characters, so 4 MiB of growth shows it has begun
    // with most still to come. The event loop has to turn for it to progress, and after 20 seconds
    // the wait ends regardless.
    while (QFileInfo(wal).size() < walBefore + 4 * 1024 * 1024 && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    std::printf(large.isReady() ? "finished\n" : "under way\n");
    std::fflush(stdout);
    // SIGKILL cannot be caught, so no destructor runs and no box or database is closed in order.
    std::raise(SIGKILL);
}

TEST_F(BoxStoreTest, AKilledProgramKeepsEveryWriteReportedDoneAndNoneOfTheOneUnderWay)
{
    // The parent starts this same test binary with a filter for this one test and the variable
    // set, which sends the child down this branch. The child works in the parent's folder, not in
    // that of its own fixture.
    if (qEnvironmentVariableIsSet(kKillFolder)) {
        writeUntilKilled(qEnvironmentVariable(kKillFolder));
        return;
    }
    const std::vector<Box::Entry> previous = numbered(QStringLiteral("old"), 0, 100, QStringLiteral("v"));
    runTask(open(QStringLiteral("Killed"))->putAll(previous));
    // The parent has to let go of the file before the child starts, as the child's store does not
    // wait for locks.
    restart();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kKillFolder), folder.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=BoxStoreTest.AKilledProgramKeepsEveryWriteReportedDoneAndNoneOfTheOneUnderWay")});
    // A bound on a hung child, not a time-out the test relies on.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    // A child that returned normally was not killed in mid-write, so the checks below would prove
    // nothing.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
    ASSERT_TRUE(output.contains("done\n")) << output.toStdString();

    auto box = open(QStringLiteral("Killed"));
    EXPECT_EQ(box->get(QStringLiteral("done")), BoxValue(QStringLiteral("reported")));
    EXPECT_EQ(box->get(QStringLiteral("old42")), BoxValue(QStringLiteral("v42")));
    // The write under way is there whole or not at all.
    const qsizetype big = box->size() - 101;
    if (output.contains("under way")) {
        // Both counts are possible: the write may be committed between the last look at its task
        // and the kill, or before the task had reported it. Anything in between would be a batch
        // torn apart.
        EXPECT_TRUE(big == 0 || big == 20000) << big;
    } else {
        EXPECT_EQ(big, 20000);
    }
    // Recovery must keep the order too: the entries from before the child stay first, whatever
    // became of the large write.
    EXPECT_EQ(box->keys().mid(0, 100), keysOf(previous));
}

} // namespace
} // namespace tavelin

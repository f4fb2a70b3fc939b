/*
 * Exercises RecordStore and the box opener beneath it: how records are encoded, what survives a
 * restart, and what happens when the encryption key or the file cannot be used. Each test gets its
 * own box environment, and env.restart() stands for a new run of the program over the same files
 * and secure store. Failing reads of the secure store make the key unavailable, which sends data
 * to a memory box until the key returns. Log lines are counted as well, because several cases must
 * be reported once and not on each access.
 */
#include "app/storage/record_store.h"
#include "platform/boxes/box_errors.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::LogCapture;
using testing::runTask;

// A small record of its own, so that these tests do not depend on any one
// real record type.
struct Note {
    static inline const QString kRecordTypeName = QStringLiteral("Note");
    QString text;
    std::int64_t pins = 0;

    // The order of these two assignments shows in the stored text, since a JSON object keeps
    // insertion order and a test below compares the whole string.
    json::object toJson() const
    {
        json::object o;
        o["text"] = toJsonString(text);
        o["pins"] = pins;
        return o;
    }
    static Note fromJson(const json::object& o)
    {
        // A missing pins means 0, but one that is present must be a whole number: 2 is accepted,
        // while 2.0 parses as a double and throws.
        const json::value* pins = o.if_contains("pins");
        if (pins && !pins->is_int64()) throw AppError(QStringLiteral("pins is not a whole number"));
        return Note{requireJsonText(o, "text"), pins ? pins->as_int64() : 0};
    }
    bool operator==(const Note&) const = default;
};

// The key is the store's name followed by a suffix. The LastQuery test expects the same suffix, so
// it depends neither on the name nor on the value type.
const QString kNoteKey = QStringLiteral("Note-11ffbf9b510648da");

class RecordStoreTest : public ::testing::Test {
protected:
    BoxTestEnvironment env;
    LogCapture log;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();

    // The reader has to be registered before a store decodes a Note. TearDown empties the shared
    // locator again so that it does not reach other tests.
    void SetUp() override { registerRecordReader<Note>(ServiceLocator::instance()); }
    void TearDown() override { ServiceLocator::instance().reset(); }

    RecordStore<Note> notes() { return RecordStore<Note>(logger, env.opener); }
    // Gives the raw bytes on disk, or an empty array when the file cannot be opened. A test that
    // compares bytes therefore first asserts that it got some.
    QByteArray fileBytes(const QString& name)
    {
        QFile file(env.pathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(RecordStoreTest, RecordIsKeptAsJsonTextUnderTheStorageKeyAndSurvivesARestart)
{
    auto store = notes();
    EXPECT_EQ(store.storageKey(), kNoteKey);
    EXPECT_EQ(runTask(store.read()), std::nullopt);
    runTask(store.write(Note{QStringLiteral("milk"), 2}));
    runTask(store.writeTyped(QStringLiteral("other"), Note{QStringLiteral("eggs"), 0}));

    const auto box = runTask(store.box());
    EXPECT_EQ(box->name(), QStringLiteral("Note"));
    EXPECT_EQ(box->get(kNoteKey), BoxValue(QStringLiteral("{\"text\":\"milk\",\"pins\":2}")));

    // From here the values have to come from disk, as a new store is opened over the same files.
    env.restart();
    auto again = notes();
    EXPECT_EQ(runTask(again.read()), std::optional<Note>(Note{QStringLiteral("milk"), 2}));
    EXPECT_EQ(runTask(again.readTyped(QStringLiteral("other"))), std::optional<Note>(Note{QStringLiteral("eggs"), 0}));
    EXPECT_FALSE(fileBytes(QStringLiteral("Note")).contains("milk"));
}

TEST_F(RecordStoreTest, PlainValuesAreKeptAsThemselves)
{
    RecordStore<QString> texts(QStringLiteral("LastQuery"), logger, env.opener);
    // The text looks like broken JSON on purpose: a plain string is stored without JSON encoding,
    // so it must come back unchanged instead of failing to parse.
    runTask(texts.write(QStringLiteral("{not json}")));
    EXPECT_EQ(runTask(texts.box())->get(QStringLiteral("LastQuery-11ffbf9b510648da")), BoxValue(QStringLiteral("{not json}")));
    EXPECT_EQ(runTask(texts.read()), std::optional<QString>(QStringLiteral("{not json}")));
}

TEST_F(RecordStoreTest, UnreadableStoredRecordsRaiseToTheCaller)
{
    auto store = notes();
    const auto box = runTask(store.box());
    // Four ways to be unreadable: broken JSON, valid JSON that is not an object, a value that is
    // not text, and an object whose text field is a number. They are put straight into the box,
    // past the store's own encoding.
    for (const BoxValue& bad : {BoxValue(QStringLiteral("{broken")), BoxValue(QStringLiteral("[1]")), BoxValue(std::int64_t(3)),
             BoxValue(QStringLiteral("{\"text\":1}"))}) {
        runTask(box->put(kNoteKey, bad));
        EXPECT_THROW(runTask(store.read()), AppError);
    }
}

TEST_F(RecordStoreTest, WithoutTheKeyRecordsLiveInMemoryAndReachTheEncryptedBoxOnceItIsBack)
{
    env.secureStore->setFailing(InMemorySecureStore::Operation::read, true);
    auto store = notes();
    runTask(store.write(Note{QStringLiteral("kept in memory"), 1}));
    EXPECT_EQ(runTask(store.read()), std::optional<Note>(Note{QStringLiteral("kept in memory"), 1}));
    // Nothing reaches the disk, encrypted or not, while the key is missing.
    EXPECT_FALSE(QFile::exists(env.pathOf(QStringLiteral("Note"))));
    const QStringList lines = log.linesContaining(QStringLiteral("Box Note cannot be read without the encryption key and the key is unavailable; "
                                                                 "keeping the file and using memory for now: "));
    // The write and the read both went without the key, yet the problem is logged once.
    EXPECT_EQ(lines.size(), 1);

    env.secureStore->setFailing(InMemorySecureStore::Operation::read, false);
    // Asking for the box again is what retries the key. The same store object then gets an
    // encrypted box that already holds the note from memory.
    const auto box = runTask(store.box());
    EXPECT_FALSE(box->isInMemory());
    EXPECT_EQ(runTask(store.read()), std::optional<Note>(Note{QStringLiteral("kept in memory"), 1}));

    env.restart();
    EXPECT_EQ(runTask(notes().read()), std::optional<Note>(Note{QStringLiteral("kept in memory"), 1}));
}

TEST_F(RecordStoreTest, WithoutTheKeyAnEncryptedFileIsLeftUntouched)
{
    runTask(notes().write(Note{QStringLiteral("on disk"), 0}));
    env.restart();
    // Taken after the restart and before the key fails, so that it can be compared byte for byte
    // with the file after the write below.
    const QByteArray before = fileBytes(QStringLiteral("Note"));
    ASSERT_FALSE(before.isEmpty());

    env.secureStore->setFailing(InMemorySecureStore::Operation::read, true);
    auto store = notes();
    // The note on disk cannot be decrypted now, so the store reads as empty instead of raising.
    EXPECT_EQ(runTask(store.read()), std::nullopt);
    runTask(store.write(Note{QStringLiteral("written meanwhile"), 5}));
    EXPECT_EQ(fileBytes(QStringLiteral("Note")), before);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Box Note cannot be read")).size(), 1);

    // With the key back, what was written meanwhile wins over the stored record.
    env.secureStore->setFailing(InMemorySecureStore::Operation::read, false);
    EXPECT_EQ(runTask(store.read()), std::optional<Note>(Note{QStringLiteral("written meanwhile"), 5}));
    env.restart();
    EXPECT_EQ(runTask(notes().read()), std::optional<Note>(Note{QStringLiteral("written meanwhile"), 5}));
}

TEST_F(RecordStoreTest, WhatIsWrittenToTheMemoryBoxWhileItMovesToDiskComesAlong)
{
    env.secureStore->setFailing(InMemorySecureStore::Operation::read, true);
    const auto memory = runTask(env.opener->open(QStringLiteral("Moving"), AppLogger()));
    ASSERT_TRUE(memory->isInMemory());
    std::vector<Box::Entry> early;
    // 3000 entries of 200 characters each make the move long enough for writes to arrive in the
    // middle of it.
    for (int i = 0; i < 3000; ++i) early.emplace_back(QStringLiteral("early%1").arg(i), QString(200, u'e'));
    runTask(memory->putAll(early));

    // The key is back: the next opening moves the entries to disk, which
    // takes a few turns of the event loop; writes keep coming meanwhile.
    env.secureStore->setFailing(InMemorySecureStore::Operation::read, false);
    std::shared_ptr<Box> moved;
    // The coroutine uses its captures through the lambda object, so the lambda must outlive the
    // task. That is why it has a name and is not called in place.
    auto opening = [&]() -> QCoro::Task<> { moved = co_await env.opener->open(QStringLiteral("Moving"), AppLogger()); };
    auto running = opening();
    QStringList late;
    bool removedWhileOpen = false;
    for (int i = 0; !moved; ++i) {
        // The memory box closes when the move is done, so writes stop then, or after 40 turns at
        // the latest.
        if (memory->isOpen() && i < 40) {
            late.append(QStringLiteral("late%1").arg(i));
            runTask(memory->put(late.last(), std::int64_t(i)));
            // The removal happens only if the move lasts this long. The flag records whether it
            // did, and the checks below follow it.
            if (i == 20) {
                runTask(memory->remove(QStringLiteral("early0")));
                removedWhileOpen = true;
            }
        }
        // Waits for an event instead of spinning, and lets the opening task go on between two
        // writes.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    runTask(std::move(running));
    EXPECT_FALSE(memory->isOpen());
    EXPECT_FALSE(moved->isInMemory());
    for (const QString& key : late) EXPECT_TRUE(moved->contains(key)) << key.toStdString();
    EXPECT_TRUE(moved->contains(QStringLiteral("early2999")));
    EXPECT_EQ(moved->contains(QStringLiteral("early0")), !removedWhileOpen);

    env.restart();
    const auto reopened = runTask(env.opener->open(QStringLiteral("Moving"), AppLogger()));
    // With all 40 late writes and the removal this is 3000 + 40 - 1 = 3039. If the box closed
    // after 10 turns it is 3000 + 10 = 3010.
    EXPECT_EQ(reopened->size(), 3000 + late.size() - (removedWhileOpen ? 1 : 0));
}

TEST_F(RecordStoreTest, DamagedFileWithTheKeyIsKeptAsideAndRecreatedEmptyOnce)
{
    runTask(notes().write(Note{QStringLiteral("lost"), 0}));
    env.restart();
    {
        // The inner block ends the file's life here, so the damaged bytes are flushed and the file
        // is closed before the store opens it.
        QFile file(env.pathOf(QStringLiteral("Note")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(3000, '\x5a'));
    }
    auto store = notes();
    EXPECT_EQ(runTask(store.read()), std::nullopt);
    // The second read finds the box that the first one recreated, so the log line below appears
    // once.
    EXPECT_EQ(runTask(store.read()), std::nullopt);
    const QStringList lines = log.linesContaining(QStringLiteral("Recreating unreadable box Note: "));
    EXPECT_EQ(lines.size(), 1);
    QFile aside(env.boxStore->unreadablePathFor(QStringLiteral("Note")));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray(3000, '\x5a')) << "the unreadable file is kept, not wiped";
    runTask(store.write(Note{QStringLiteral("fresh"), 0}));
    env.restart();
    EXPECT_EQ(runTask(notes().read()), std::optional<Note>(Note{QStringLiteral("fresh"), 0}));
}

TEST_F(RecordStoreTest, BoxClosedElsewhereIsReopenedAndAnUnreachableFileIsNotWiped)
{
    auto store = notes();
    runTask(store.write(Note{QStringLiteral("survivor"), 0}));
    // Closes the box behind the store's back. The next read has to notice this and open it again.
    runTask(store.box())->close();
    EXPECT_EQ(runTask(store.read()), std::optional<Note>(Note{QStringLiteral("survivor"), 0}));

    env.restart();
    QFile::remove(env.pathOf(QStringLiteral("Blocked")));
    // A folder at the box's path cannot be opened as a file. That is an I/O error and not damage,
    // so it must raise and leave the folder in place.
    ASSERT_TRUE(QDir().mkpath(env.pathOf(QStringLiteral("Blocked"))));
    RecordStore<QString> blocked(QStringLiteral("Blocked"), logger, env.opener);
    EXPECT_THROW(runTask(blocked.read()), BoxIoError);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Recreating")).isEmpty());
    EXPECT_TRUE(QFileInfo(env.pathOf(QStringLiteral("Blocked"))).isDir());
}

} // namespace
} // namespace tavelin

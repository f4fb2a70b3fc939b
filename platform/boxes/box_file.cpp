/*
 * Stores a box in an SQLite file whose rows are a sequence number and one sealed blob, with the
 * entry's key inside the blob. load() restricts the file to its owner, opens it, lays out an empty
 * one, proves the cipher key against a sealed check value, then reads and opens all rows and
 * prepares the write statements. write() reuses those statements and the same cipher, one
 * transaction per call, until close(). encodeEntry() and decodeEntry() define the plaintext and
 * must stay in step. Failures are split into unreadable content and I/O trouble.
 */
#include "platform/boxes/box_file.h"

#include "platform/boxes/box_errors.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <QtConcurrent/QtConcurrentMap>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace tavelin {
namespace {

// Both strings are part of the file format: the row's name in meta and the known text sealed in
// it. Changing either makes load() refuse existing files as unreadable.
constexpr char kKeyCheckName[] = "key_check";
constexpr char kKeyCheckPlain[] = "tavelin box key check v1";

// These characters are stored as the first byte of each entry, so changing one makes existing
// entries malformed or read as another type.
enum class Tag : char { integer = 'i', real = 'r', truth = 'b', text = 't' };

bool isDamage(int code)
{
    // Extended codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xff gives
    // 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

[[noreturn]] void raise(sqlite3* db, int code, const QString& what)
{
    // The connection remembers only its latest error, so this has to run before any other call on
    // it, a rollback included.
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    const QString text = what + QStringLiteral(": ") + detail + QStringLiteral(" (code %1)").arg(code);
    if (isDamage(code)) {
        throw BoxUnreadableError(text);
    }
    throw BoxIoError(text);
}

// Finalizes on every way out of a scope, exceptions included; finalizing null does nothing, so a
// failed prepare needs no special case.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

QByteArray columnBlob(sqlite3_stmt* statement, int column)
{
    // SQLite owns this memory only until the statement is next stepped, reset or finalized, so the
    // bytes are copied out.
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return QByteArray(static_cast<const char*>(data), size);
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// SQLite makes a new database readable to everyone (0644 under the usual
// umask) and gives its -wal and -shm files the database's mode. So the file
// is made owner-only before SQLite opens it: created so when it is new, and
// narrowed, with the files beside it, when an earlier version left it open.
// Only plain files are touched: whatever else sits there is SQLite's to
// refuse.
void keepToOwner(const QString& path)
{
    // SQLite accepts a file of zero bytes as an empty database, so load() still lays this one out
    // as new. NewOnly keeps a file that has appeared in the meantime from being truncated.
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
    }
    for (const QString& suffix : BoxFile::fileSuffixes()) {
        const QFileInfo info(path + suffix);
        // Setting permissions follows a symbolic link and would change its target. Suffixes with
        // no file are skipped here as well.
        if (info.isFile() && !info.isSymLink()) QFile::setPermissions(path + suffix, kOwnerOnly);
    }
}

// Every stored entry as read from the file, still sealed: their bytes one
// after another in one buffer, so that reading a large box allocates (and
// its workers free) no memory per entry.
struct SealedRows {
    std::vector<std::int64_t> seqs;
    // Offsets rather than pointers, because the buffer moves as it grows.
    std::vector<std::pair<qsizetype, qsizetype>> spans; // offset and size in bytes
    QByteArray bytes;

    std::size_t size() const { return seqs.size(); }
    QByteArrayView at(std::size_t i) const { return QByteArrayView(bytes).sliced(spans[i].first, spans[i].second); }
};

// What one sealed entry opened to, or why it did not.
struct OpenedRow {
    QString key;
    BoxValue value;
    // Null when the entry opened; otherwise a string literal, so nothing has to own it.
    const char* damage = nullptr;
};

// Below this many entries a box is opened on the thread that loads it.
constexpr std::size_t kRowsPerPart = 8192;

void openRange(const SealedRows& sealed, std::vector<OpenedRow>& opened, std::size_t begin, std::size_t end, const BoxCipher& cipher,
    const QByteArray& associatedData)
{
    // One batch per call, since parts run on different threads and a batch's contexts cannot be
    // shared. Each part writes only its own slots of the presized result, so no lock is needed.
    BoxCipher::Batch batch(cipher);
    QByteArray plain;
    for (std::size_t i = begin; i < end; ++i) {
        if (!batch.openInto(sealed.at(i), associatedData, plain)) {
            opened[i].damage = "the entry fails authentication";
            continue;
        }
        auto entry = BoxFile::decodeEntry(plain);
        if (!entry) {
            opened[i].damage = "the entry is malformed";
            continue;
        }
        opened[i].key = std::move(entry->first);
        opened[i].value = std::move(entry->second);
    }
}

// Opens every sealed entry, in parts on the thread pool when there are many;
// the result keeps the file's order.
std::vector<OpenedRow> openAll(const SealedRows& sealed, const BoxCipher& cipher, const QByteArray& associatedData)
{
    std::vector<OpenedRow> opened(sealed.size());
    // Up to 16383 entries stay on this thread. 20000 make three parts, starting at 0, 8192 and
    // 16384, the last with 3616 entries.
    if (sealed.size() < 2 * kRowsPerPart) {
        openRange(sealed, opened, 0, sealed.size(), cipher, associatedData);
        return opened;
    }
    std::vector<std::pair<std::size_t, std::exception_ptr>> parts;
    for (std::size_t begin = 0; begin < sealed.size(); begin += kRowsPerPart) parts.emplace_back(begin, nullptr);
    // The loading thread opens parts too, so this ends even when every
    // worker of the pool is busy.
    QtConcurrent::blockingMap(parts, [&](std::pair<std::size_t, std::exception_ptr>& part) {
        // An exception is kept with its part, so the other parts still finish and the first one in
        // file order is rethrown below.
        try {
            openRange(sealed, opened, part.first, std::min(sealed.size(), part.first + kRowsPerPart), cipher, associatedData);
        } catch (...) {
            part.second = std::current_exception();
        }
    });
    for (const auto& part : parts) {
        if (part.second) std::rethrow_exception(part.second);
    }
    return opened;
}

} // namespace

const QStringList& BoxFile::fileSuffixes()
{
    static const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return suffixes;
}

// BoxCipher declares a copy constructor and no move, so this move copies the key; the parameter
// wipes its own copy when destroyed.
BoxFile::BoxFile(sqlite3* db, QByteArray associatedData, BoxCipher cipher)
    : db_(db), associatedData_(std::move(associatedData)), cipher_(std::move(cipher)) {}

BoxFile::~BoxFile()
{
    close();
}

void BoxFile::close()
{
    // The pointers are cleared so that the destructor can call this again after an explicit close.
    // A null db_ is also how write() knows that the file is closed.
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    upsert_ = remove_ = nullptr;
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void BoxFile::fail(int code, const QString& what)
{
    raise(db_, code, what);
}

void BoxFile::exec(const char* sql, const QString& what)
{
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        fail(code, what);
    }
}

BoxFile::Loaded BoxFile::load(const QString& path, const QString& boxName, const BoxCipher& cipher, int lockWaitMs)
{
    keepToOwner(path);
    sqlite3* db = nullptr;
    // The connection is used from more than one thread over its life, so SQLite is asked to
    // serialize calls on it.
    const int openCode = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (openCode != SQLITE_OK) {
        const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(openCode));
        // SQLite usually hands out a handle even when opening fails, and it must be closed; its
        // message is copied first.
        sqlite3_close_v2(db);
        throw BoxIoError(QStringLiteral("Cannot open box file %1: %2").arg(path, detail));
    }
    // From here the BoxFile owns the connection, so any throw below closes it. The name is
    // lowercased, so "Notes" and "notes" give the same associated data and open each other's
    // values.
    std::unique_ptr<BoxFile> file(new BoxFile(db, boxName.toLower().toUtf8(), cipher));
    sqlite3_extended_result_codes(db, 1);
    // A second instance of the program holding a lock makes us wait a little,
    // then fail as an I/O error rather than pretend the box is empty.
    sqlite3_busy_timeout(db, lockWaitMs);
    file->exec("PRAGMA journal_mode=WAL", QStringLiteral("Cannot prepare box file ") + path);
    // In WAL mode NORMAL does not sync at each commit: a commit survives the process being killed,
    // but the latest ones may be lost in a power cut.
    file->exec("PRAGMA synchronous=NORMAL", QStringLiteral("Cannot prepare box file ") + path);

    Loaded loaded;
    {
        Statement tables;
        int code = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &tables.handle, nullptr);
        if (code != SQLITE_OK || (code = sqlite3_step(tables.handle)) != SQLITE_ROW) {
            file->fail(code, QStringLiteral("Cannot read box file ") + path);
        }
        if (sqlite3_column_int(tables.handle, 0) == 0) {
            // A new file: lay it out and seal the key check in one go.
            const QByteArray check = cipher.seal(QByteArrayView(kKeyCheckPlain), file->associatedData_);
            // The tables and the key check appear together or not at all. If creation is cut
            // short, the schema is still empty and the next load starts over.
            file->exec("BEGIN IMMEDIATE", QStringLiteral("Cannot create box file ") + path);
            try {
                file->exec("CREATE TABLE meta(name TEXT PRIMARY KEY, value BLOB NOT NULL);"
                           "CREATE TABLE entries(seq INTEGER PRIMARY KEY, data BLOB NOT NULL)",
                    QStringLiteral("Cannot create box file ") + path);
                Statement insert;
                code = sqlite3_prepare_v2(db, "INSERT INTO meta(name, value) VALUES(?, ?)", -1, &insert.handle, nullptr);
                if (code != SQLITE_OK) file->fail(code, QStringLiteral("Cannot create box file ") + path);
                sqlite3_bind_text(insert.handle, 1, kKeyCheckName, -1, SQLITE_STATIC);
                sqlite3_bind_blob(insert.handle, 2, check.constData(), static_cast<int>(check.size()), SQLITE_TRANSIENT);
                code = sqlite3_step(insert.handle);
                if (code != SQLITE_DONE) file->fail(code, QStringLiteral("Cannot create box file ") + path);
                file->exec("COMMIT", QStringLiteral("Cannot create box file ") + path);
            } catch (...) {
                // The result is ignored so that the original error, its text already taken, is the
                // one that reaches the caller.
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
    }
    {
        Statement check;
        int code = sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name = ?", -1, &check.handle, nullptr);
        if (code != SQLITE_OK) {
            // Tables of another program, or a damaged schema.
            if ((code & 0xff) == SQLITE_ERROR) {
                // A missing table makes the prepare fail with plain SQLITE_ERROR, which raise()
                // would report as an I/O error, so it is classified here. The same holds for the
                // entries table below.
                throw BoxUnreadableError(QStringLiteral("%1 is not a box file: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
            }
            file->fail(code, QStringLiteral("Cannot read box file ") + path);
        }
        sqlite3_bind_text(check.handle, 1, kKeyCheckName, -1, SQLITE_STATIC);
        code = sqlite3_step(check.handle);
        if (code == SQLITE_DONE) {
            throw BoxUnreadableError(QStringLiteral("Box file %1 has no key check").arg(path));
        }
        if (code != SQLITE_ROW) {
            file->fail(code, QStringLiteral("Cannot read box file ") + path);
        }
        const std::optional<QByteArray> plain = cipher.open(columnBlob(check.handle, 0), file->associatedData_);
        // A wrong key already fails authentication, and so does a file belonging to a box of
        // another name, because the name is the associated data.
        if (!plain || *plain != QByteArrayView(kKeyCheckPlain)) {
            throw BoxUnreadableError(QStringLiteral("Box file %1 was written under another key").arg(path));
        }
    }
    {
        Statement rows;
        int code = sqlite3_prepare_v2(db, "SELECT seq, data FROM entries ORDER BY seq", -1, &rows.handle, nullptr);
        if (code != SQLITE_OK) {
            if ((code & 0xff) == SQLITE_ERROR) {
                throw BoxUnreadableError(QStringLiteral("%1 is not a box file: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
            }
            file->fail(code, QStringLiteral("Cannot read box file ") + path);
        }
        // The sealed entries are read first, then opened on several workers
        // when there are many: opening them is most of a large box's load.
        SealedRows sealed;
        while ((code = sqlite3_step(rows.handle)) == SQLITE_ROW) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(rows.handle, 1));
            const qsizetype size = sqlite3_column_bytes(rows.handle, 1);
            sealed.seqs.push_back(sqlite3_column_int64(rows.handle, 0));
            // Recorded before the append, while the buffer's size is still this entry's offset:
            // blobs of 40 and 50 bytes give (0, 40) and (40, 50).
            sealed.spans.emplace_back(sealed.bytes.size(), size);
            sealed.bytes.append(data, size);
        }
        // The loop stops on anything but a row. Only SQLITE_DONE means all were read; accepting
        // another code would pass off part of the box as the whole.
        if (code != SQLITE_DONE) {
            file->fail(code, QStringLiteral("Cannot read box file ") + path);
        }
        std::vector<OpenedRow> opened = openAll(sealed, cipher, file->associatedData_);
        loaded.rows.reserve(opened.size());
        for (std::size_t i = 0; i < opened.size(); ++i) {
            // The key check has passed, so the file is ours and under this
            // key: an entry that does not open is damage to that entry alone.
            if (opened[i].damage) {
                // Damaged entries are reported to the caller by sequence number and left in the
                // file; loading does not delete them.
                loaded.damaged.push_back(DamagedBoxRow{sealed.seqs[i], QString::fromLatin1(opened[i].damage)});
                continue;
            }
            loaded.rows.push_back(BoxFileRow{sealed.seqs[i], std::move(opened[i].key), std::move(opened[i].value)});
        }
    }
    // Comes last because preparing needs the tables to exist.
    file->prepareStatements();
    loaded.file = std::move(file);
    return loaded;
}

void BoxFile::prepareStatements()
{
    // seq is the primary key, so writing an existing number replaces that row and keeps its place
    // in the order.
    int code = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO entries(seq, data) VALUES(?, ?)", -1, &upsert_, nullptr);
    if (code != SQLITE_OK) fail(code, QStringLiteral("Cannot prepare box writes"));
    code = sqlite3_prepare_v2(db_, "DELETE FROM entries WHERE seq = ?", -1, &remove_, nullptr);
    if (code != SQLITE_OK) fail(code, QStringLiteral("Cannot prepare box writes"));
}

void BoxFile::write(const std::vector<BoxFileRow>& upserts, const std::vector<std::int64_t>& removals, bool removeAllFirst)
{
    if (!db_) {
        throw BoxClosedError(QStringLiteral("The box file is closed"));
    }
    // Sealing first keeps the transaction short and leaves the file untouched
    // when the cipher fails.
    std::vector<QByteArray> sealed;
    sealed.reserve(upserts.size());
    BoxCipher::Batch sealing(cipher_);
    for (const BoxFileRow& row : upserts) {
        sealed.push_back(sealing.seal(encodeEntry(row.key, row.value), associatedData_));
    }
    // Takes the write lock at once, so a lock held elsewhere shows up here, after the busy
    // timeout, and not halfway through. It stands outside the try because there is nothing to roll
    // back if it fails.
    exec("BEGIN IMMEDIATE", QStringLiteral("Cannot write box"));
    try {
        // Clearing goes first and upserts last, so entries written by the same call survive the
        // clearing. Removing a number that is not there is no error.
        if (removeAllFirst) {
            exec("DELETE FROM entries", QStringLiteral("Cannot clear box"));
        }
        for (const std::int64_t seq : removals) {
            sqlite3_reset(remove_);
            sqlite3_bind_int64(remove_, 1, seq);
            const int code = sqlite3_step(remove_);
            if (code != SQLITE_DONE) fail(code, QStringLiteral("Cannot remove a box entry"));
        }
        for (std::size_t i = 0; i < upserts.size(); ++i) {
            // A statement that has been stepped must be reset before it takes new bindings.
            sqlite3_reset(upsert_);
            sqlite3_bind_int64(upsert_, 1, upserts[i].seq);
            // SQLITE_STATIC avoids a copy, as sealed outlives every step here. The binding remains
            // after the call, but the next write rebinds both parameters before stepping.
            sqlite3_bind_blob(upsert_, 2, sealed[i].constData(), static_cast<int>(sealed[i].size()), SQLITE_STATIC);
            const int code = sqlite3_step(upsert_);
            if (code != SQLITE_DONE) fail(code, QStringLiteral("Cannot write a box entry"));
        }
        exec("COMMIT", QStringLiteral("Cannot commit box write"));
    } catch (...) {
        // Also needed when COMMIT itself fails, which can leave the transaction open. SQLite may
        // have rolled back already, for instance on a full disk, so the result is ignored.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_reset(upsert_);
        sqlite3_reset(remove_);
        throw;
    }
    sqlite3_reset(upsert_);
    sqlite3_reset(remove_);
}

// Layout: tag, key length as 4 little-endian bytes, key in UTF-8, value. Key "age" with integer 5
// takes 1 + 4 + 3 + 8 = 16 bytes.
QByteArray BoxFile::encodeEntry(const QString& key, const BoxValue& value)
{
    const QByteArray keyBytes = key.toUtf8();
    QByteArray out;
    out.reserve(1 + 4 + keyBytes.size() + 16);
    const auto appendKey = [&](Tag tag) {
        out.append(static_cast<char>(tag));
        char length[4];
        qToLittleEndian<quint32>(static_cast<quint32>(keyBytes.size()), length);
        out.append(length, 4);
        out.append(keyBytes);
    };
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        appendKey(Tag::integer);
        char raw[8];
        qToLittleEndian<qint64>(*integer, raw);
        out.append(raw, 8);
    } else if (const auto* real = std::get_if<double>(&value)) {
        appendKey(Tag::real);
        quint64 bits = 0;
        // The bits are copied unchanged, so NaN and negative zero come back as they were.
        std::memcpy(&bits, real, 8);
        char raw[8];
        qToLittleEndian<quint64>(bits, raw);
        out.append(raw, 8);
    } else if (const auto* truth = std::get_if<bool>(&value)) {
        appendKey(Tag::truth);
        out.append(*truth ? '\1' : '\0');
    } else {
        appendKey(Tag::text);
        // Text has no length of its own; it runs to the end. A further alternative in BoxValue
        // would end up here and throw std::bad_variant_access.
        out.append(std::get<QString>(value).toUtf8());
    }
    return out;
}

std::optional<std::pair<QString, BoxValue>> BoxFile::decodeEntry(QByteArrayView bytes)
{
    // Tag and key length take 5 bytes. Exactly 5 can be valid: an empty key with empty text.
    if (bytes.size() < 5) {
        return std::nullopt;
    }
    const auto tag = static_cast<Tag>(bytes[0]);
    const quint32 keyLength = qFromLittleEndian<quint32>(bytes.data() + 1);
    // Compared with what is left rather than added to 5, so a huge length cannot wrap around. A
    // 16-byte entry allows a key of at most 11 bytes.
    if (keyLength > static_cast<quint32>(bytes.size() - 5)) {
        return std::nullopt;
    }
    QString key = QString::fromUtf8(bytes.sliced(5, keyLength));
    const QByteArrayView rest = bytes.sliced(5 + keyLength);
    switch (tag) {
    case Tag::integer:
        // Fixed-size values must fill the rest exactly; missing or extra bytes make the entry
        // malformed.
        if (rest.size() != 8) return std::nullopt;
        return std::pair<QString, BoxValue>(std::move(key), BoxValue(static_cast<std::int64_t>(qFromLittleEndian<qint64>(rest.data()))));
    case Tag::real: {
        if (rest.size() != 8) return std::nullopt;
        const quint64 bits = qFromLittleEndian<quint64>(rest.data());
        double real = 0;
        std::memcpy(&real, &bits, 8);
        return std::pair<QString, BoxValue>(std::move(key), BoxValue(real));
    }
    case Tag::truth:
        if (rest.size() != 1) return std::nullopt;
        return std::pair<QString, BoxValue>(std::move(key), BoxValue(rest[0] != '\0'));
    case Tag::text:
        return std::pair<QString, BoxValue>(std::move(key), BoxValue(QString::fromUtf8(rest)));
    }
    // Reached when the tag byte is none of the four; the switch has no default.
    return std::nullopt;
}

} // namespace tavelin

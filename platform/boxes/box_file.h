#pragma once

#include "platform/boxes/box_cipher.h"
#include "platform/boxes/box_value.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tavelin {

// One entry as kept in a box file: its position, key and value.
struct BoxFileRow {
    std::int64_t seq = 0;
    QString key;
    BoxValue value;
};

// An entry of a readable box file that does not open (its ciphertext fails
// authentication, or what it holds is no entry). It is left in the file as
// it is and left out of the box.
struct DamagedBoxRow {
    std::int64_t seq = 0;
    QString reason;
};

// The SQLite file behind one encrypted box. A key-check record proves that
// the file belongs to the key; every entry (key and value together) is sealed
// on its own with the box name as associated data. Each write is one
// transaction, so a crash leaves either the old or the new state.
//
// Not bound to a thread: the box store loads files and writes them on
// workers, one job of a file at a time.
class BoxFile {
public:
    struct Loaded {
        std::unique_ptr<BoxFile> file;
        std::vector<BoxFileRow> rows; // in their stored order
        std::vector<DamagedBoxRow> damaged;
    };

    // Opens or creates the file and reads every entry. One damaged entry
    // costs only itself (see Loaded::damaged). Throws BoxUnreadableError when
    // the file as a whole cannot be read (damaged, not a box, or written under
    // another key), BoxIoError when it cannot be reached.
    static Loaded load(const QString& path, const QString& boxName, const BoxCipher& cipher, int lockWaitMs);

    // What follows a box file's path to name it ("") and the files SQLite
    // keeps beside it.
    static const QStringList& fileSuffixes();

    ~BoxFile();
    BoxFile(const BoxFile&) = delete;
    BoxFile& operator=(const BoxFile&) = delete;

    // Writes, in one transaction: optionally every row removed first, then the
    // removals, then the upserts. Throws BoxIoError (BoxUnreadableError when
    // SQLite finds the file damaged); on failure nothing is changed.
    void write(const std::vector<BoxFileRow>& upserts, const std::vector<std::int64_t>& removals, bool removeAllFirst = false);

    void close();

    static QByteArray encodeEntry(const QString& key, const BoxValue& value);
    // None when the bytes are not an entry.
    static std::optional<std::pair<QString, BoxValue>> decodeEntry(QByteArrayView bytes);

private:
    BoxFile(sqlite3* db, QByteArray associatedData, BoxCipher cipher);

    void prepareStatements();
    [[noreturn]] void fail(int code, const QString& what);
    void exec(const char* sql, const QString& what);

    sqlite3* db_ = nullptr;
    QByteArray associatedData_;
    BoxCipher cipher_;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
};

} // namespace tavelin

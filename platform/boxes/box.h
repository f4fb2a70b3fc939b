#pragma once

#include "platform/boxes/box_file.h"
#include "platform/boxes/box_value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavelin {

// One open box: its entries in the order they were first put, held in memory
// and, for an encrypted box, written through to its file. A write reaches the
// file (in one transaction) before it changes what the box answers, so a
// failed write leaves the box as it was and raises.
//
// Used on the UI thread only.
class Box {
public:
    using Entry = std::pair<QString, BoxValue>;

    // A box in memory only, starting empty.
    static std::shared_ptr<Box> inMemory(QString name);
    // A box over a loaded file.
    static std::shared_ptr<Box> overFile(QString name, BoxFile::Loaded loaded);

    const QString& name() const { return name_; }
    bool isOpen() const { return open_; }
    bool isInMemory() const { return !file_; }

    qsizetype size() const { return slots_.size(); }
    bool contains(const QString& key) const { return slots_.contains(key); }
    std::optional<BoxValue> get(const QString& key) const;
    QStringList keys() const;
    std::vector<Entry> entries() const;
    std::vector<BoxValue> values() const;

    // Each raises BoxClosedError on a closed box and BoxError when the file
    // cannot be written.
    void put(const QString& key, BoxValue value);
    // Later entries of the same key win.
    void putAll(const std::vector<Entry>& entries);
    void remove(const QString& key);
    void removeAll(const QStringList& keys);
    void clear();

    // Closes the file; the box answers nothing and refuses writes afterwards.
    void close();

    // The entries of the file that were left out when it was opened, each
    // as "entry <seq>: <reason>"; given once, to whoever asks first, so that
    // they are reported once however many open the box together.
    QStringList takeDroppedEntries() { return std::exchange(dropped_, {}); }

private:
    struct Slot {
        std::int64_t seq = 0;
        BoxValue value;
    };

    explicit Box(QString name) : name_(std::move(name)) {}
    void ensureOpen() const;

    QString name_;
    bool open_ = true;
    std::unique_ptr<BoxFile> file_;
    QHash<QString, Slot> slots_;
    std::map<std::int64_t, QString> order_;
    std::int64_t nextSeq_ = 1;
    QStringList dropped_;
};

} // namespace tavelin

#pragma once

#include "app/core/background_work.h"
#include "app/core/completion.h"
#include "platform/boxes/box_file.h"
#include "platform/boxes/box_value.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavelin {

// One open box: its entries in the order they were first put, held in memory
// and, for an encrypted box, written through to its file.
//
// Reads answer at once from memory. The writes of an encrypted box are
// sealed and committed on a worker, one after the other in the order they
// were asked for, each in one transaction; a write's task ends once the file
// holds it (a write reported done survives a kill), and only then does the
// box answer with it. A failed write raises and leaves the box as it was. A
// box in memory only takes its writes at once.
//
// Used on the UI thread only (it may be built on a worker and handed over).
class Box : public std::enable_shared_from_this<Box> {
public:
    using Entry = std::pair<QString, BoxValue>;

    // Writes from this many entries on are also planned, and the box's index
    // rebuilt, on the worker; smaller ones are cheaper to take in here.
    static constexpr std::size_t kIndexOnWorker = 4096;

    // A box in memory only, starting empty.
    static std::shared_ptr<Box> inMemory(QString name);
    // A box over a loaded file. Indexing a large file takes a while, so the
    // store does this on the worker that loaded it.
    static std::shared_ptr<Box> overFile(QString name, BoxFile::Loaded loaded);

    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    const QString& name() const { return name_; }
    bool isOpen() const { return open_; }
    bool isInMemory() const { return inMemory_; }

    qsizetype size() const { return open_ ? index_.byKey.size() : 0; }
    bool contains(const QString& key) const { return open_ && index_.byKey.contains(key); }
    std::optional<BoxValue> get(const QString& key) const;
    QStringList keys() const;
    std::vector<Entry> entries() const;
    std::vector<BoxValue> values() const;
    // Goes up with every change the box takes.
    std::uint64_t revision() const { return revision_; }

    // The same as entries() and keys(), gathered on a worker, so that a box
    // of any size is read without holding this thread up: the box as it
    // stands at the call. Each raises BoxClosedError on a closed box.
    [[nodiscard]] QCoro::Task<std::vector<Entry>> readEntries() const;
    [[nodiscard]] QCoro::Task<QStringList> readKeys() const;
    // Hands every entry, in box order and as the box stands at the call, to
    // take(into, key, value) on a worker, and hands `into` back; for callers
    // that want only part of each entry, so that nothing of the box's size is
    // copied or freed on this thread. `into` and `take` are plain data.
    template <class T, class Take>
    [[nodiscard]] QCoro::Task<T> gather(T into, Take take) const
    {
        ensureOpen();
        auto gathering = runInBackground([view = index_, into = std::move(into), take = std::move(take)]() mutable {
            for (const QString& key : std::as_const(view.order)) {
                const auto slot = view.byKey.constFind(key);
                take(into, key, slot->value);
            }
            // Let go of the index before handing back, so that a write taken
            // in afterwards does not find it shared and copy it.
            view = Index{};
            return std::move(into);
        });
        co_return co_await std::move(gathering);
    }

    // Each raises BoxClosedError on a closed box and BoxError when the file
    // cannot be written.
    [[nodiscard]] QCoro::Task<> put(QString key, BoxValue value);
    // Later entries of the same key win.
    [[nodiscard]] QCoro::Task<> putAll(std::vector<Entry> entries);
    [[nodiscard]] QCoro::Task<> remove(QString key);
    [[nodiscard]] QCoro::Task<> removeAll(QStringList keys);
    [[nodiscard]] QCoro::Task<> clear();

    // The box answers nothing and refuses writes from now on. The writes
    // asked for before still reach the file; then the file is closed.
    void close();
    // Ends once the box is closed and its file let go (at once for a box in
    // memory, or one not closed). Deleting or moving the file has to wait for
    // this.
    [[nodiscard]] QCoro::Task<> released();

    // The entries of the file that were left out when it was opened, each
    // as "entry <seq>: <reason>"; given once, to whoever asks first, so that
    // they are reported once however many open the box together.
    QStringList takeDroppedEntries() { return std::exchange(dropped_, {}); }

private:
    struct Slot {
        std::int64_t seq = 0;
        BoxValue value;
    };
    // Both parts share their data when copied, so that a worker can build the
    // next index from a copy while this thread goes on reading the current one.
    struct Index {
        QHash<QString, Slot> byKey;
        QMap<std::int64_t, QString> order;
        // True while a worker still holds a copy: changing it here would copy
        // all of it on this thread.
        bool isShared() const { return (!byKey.isEmpty() && !byKey.isDetached()) || (!order.isEmpty() && !order.isDetached()); }
    };
    // A write as asked for.
    struct Request {
        bool clear = false;
        std::vector<Entry> upserts;
        QStringList removals;
        std::size_t size() const { return upserts.size() + static_cast<std::size_t>(removals.size()); }
    };
    // What a write does to the file and then to the index.
    struct Plan {
        bool clearFirst = false;
        std::vector<std::pair<QString, std::int64_t>> removals;
        std::vector<BoxFileRow> upserts;
        std::int64_t nextSeq = 1;
        bool isEmpty() const { return !clearFirst && removals.empty() && upserts.empty(); }
    };

    Box(QString name, bool inMemory) : name_(std::move(name)), inMemory_(inMemory) {}
    void ensureOpen() const;

    // Where each entry goes, against the index as it stands once every write
    // asked for before is done.
    static Plan plan(Request request, const Index& index, std::int64_t nextSeq);
    // One transaction, run on a worker.
    static void writeTo(BoxFile& file, const Plan& plan);
    static void applyTo(Index& index, Plan& plan);
    // Whether taking in that many new entries would make a large index grow.
    bool wouldRehash(std::size_t added) const;
    static std::vector<Entry> entriesOf(const Index& index);
    void apply(Plan& plan);
    QCoro::Task<> submit(Request request);
    static QCoro::Task<> commit(std::shared_ptr<Box> self, std::shared_ptr<Completion> previous, std::shared_ptr<Completion> mine,
        Request request);
    static QCoro::Task<> closeFile(std::shared_ptr<Box> self, std::shared_ptr<Completion> previous, std::shared_ptr<Completion> done);
    static void freeOnWorker(Index index);

    QString name_;
    bool inMemory_ = false;
    bool open_ = true;
    std::shared_ptr<BoxFile> file_;
    Index index_;
    std::int64_t nextSeq_ = 1;
    std::uint64_t revision_ = 0;
    QStringList dropped_;
    // The last job queued for the file; each job starts once the one before
    // it is done, and only the job at the front changes the index.
    std::shared_ptr<Completion> tail_;
    std::shared_ptr<Completion> released_;
};

} // namespace tavelin

/*
 * Holds an ordered set of keys and values in memory and, unless the box is memory-only, writes
 * every change to a file before taking it into the index. Reads are answered from index_, where
 * order lists the keys by seq and byKey finds the value and seq of a key. Writes become a Request,
 * which plan() resolves into rows and applyTo() takes into an index. For a file these jobs run one
 * after another, each waiting for the Completion that tail_ held before it. close() refuses new
 * calls at once and queues the closing of the file behind the writes already asked for.
 */
#include "platform/boxes/box.h"

#include "app/core/background_work.h"
#include "app/core/detached_task.h"
#include "platform/boxes/box_errors.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tavelin {

std::shared_ptr<Box> Box::inMemory(QString name)
{
    return std::shared_ptr<Box>(new Box(std::move(name), true));
}

std::shared_ptr<Box> Box::overFile(QString name, BoxFile::Loaded loaded)
{
    std::shared_ptr<Box> box(new Box(std::move(name), false));
    box->file_ = std::move(loaded.file);
    box->index_.byKey.reserve(static_cast<qsizetype>(loaded.rows.size()));
    for (BoxFileRow& row : loaded.rows) {
        // The key goes into both halves of the index; reading relies on each key in order having a
        // slot in byKey.
        box->index_.order.insert(box->index_.order.cend(), row.seq, row.key);
        box->index_.byKey.insert(row.key, Slot{row.seq, std::move(row.value)});
        box->nextSeq_ = std::max(box->nextSeq_, row.seq + 1);
    }
    // A damaged entry keeps its place in the file; new entries never take it.
    for (const DamagedBoxRow& row : loaded.damaged) {
        // With rows at seq 3 and 7 and a damaged one at 9, the next new entry gets at least 10.
        box->nextSeq_ = std::max(box->nextSeq_, row.seq + 1);
        box->dropped_.append(QStringLiteral("entry %1: %2").arg(row.seq).arg(row.reason));
    }
    return box;
}

Box::~Box() = default;

void Box::freeOnWorker(Index index)
{
    // Freeing the index of a large box takes long enough to be felt; nothing
    // else refers to this one any more.
    if (index.byKey.size() < 1000) return;
    QFuture<void> freeing = QtConcurrent::run([doomed = std::move(index)]() mutable { doomed = Index{}; });
    // Letting go of the future neither cancels the run nor waits for it.
    Q_UNUSED(freeing);
}

// Guards the moment of the call only. A write that was queued before close() does not come back
// here and still runs.
void Box::ensureOpen() const
{
    if (!open_) {
        throw BoxClosedError(QStringLiteral("Box %1 has already been closed").arg(name_));
    }
}

std::optional<BoxValue> Box::get(const QString& key) const
{
    ensureOpen();
    const auto it = index_.byKey.constFind(key);
    return it == index_.byKey.constEnd() ? std::nullopt : std::optional<BoxValue>(it->value);
}

QStringList Box::keys() const
{
    ensureOpen();
    QStringList out;
    out.reserve(index_.order.size());
    for (const QString& key : index_.order) out.append(key);
    return out;
}

std::vector<Box::Entry> Box::entriesOf(const Index& index)
{
    std::vector<Entry> out;
    out.reserve(static_cast<std::size_t>(index.order.size()));
    // The slot is used without a check, since order and byKey hold the same keys.
    for (const QString& key : index.order) out.emplace_back(key, index.byKey.constFind(key)->value);
    return out;
}

std::vector<Box::Entry> Box::entries() const
{
    ensureOpen();
    return entriesOf(index_);
}

QCoro::Task<std::vector<Box::Entry>> Box::readEntries() const
{
    std::vector<Entry> into;
    into.reserve(static_cast<std::size_t>(size()));
    auto reading = gather(std::move(into), [](std::vector<Entry>& out, const QString& key, const BoxValue& value) { out.emplace_back(key, value); });
    co_return co_await std::move(reading);
}

QCoro::Task<QStringList> Box::readKeys() const
{
    QStringList into;
    into.reserve(size());
    // Only the key is taken from each entry, so no value is copied into the result.
    auto reading = gather(std::move(into), [](QStringList& out, const QString& key, const BoxValue&) { out.append(key); });
    co_return co_await std::move(reading);
}

std::vector<BoxValue> Box::values() const
{
    ensureOpen();
    std::vector<BoxValue> out;
    out.reserve(static_cast<std::size_t>(index_.order.size()));
    for (const QString& key : index_.order) out.push_back(index_.byKey.constFind(key)->value);
    return out;
}

QCoro::Task<> Box::put(QString key, BoxValue value)
{
    std::vector<Entry> one;
    one.emplace_back(std::move(key), std::move(value));
    auto writing = putAll(std::move(one));
    co_await std::move(writing);
}

QCoro::Task<> Box::putAll(std::vector<Entry> entries)
{
    ensureOpen();
    // An empty write returns without joining the queue, so awaiting it does not wait for earlier
    // writes.
    if (entries.empty()) co_return;
    auto submitting = submit(Request{false, std::move(entries), {}});
    co_await std::move(submitting);
}

QCoro::Task<> Box::remove(QString key)
{
    auto removing = removeAll(QStringList{std::move(key)});
    co_await std::move(removing);
}

QCoro::Task<> Box::removeAll(QStringList keys)
{
    ensureOpen();
    if (keys.isEmpty()) co_return;
    auto submitting = submit(Request{false, {}, std::move(keys)});
    co_await std::move(submitting);
}

QCoro::Task<> Box::clear()
{
    ensureOpen();
    auto submitting = submit(Request{true, {}, {}});
    co_await std::move(submitting);
}

// Works out what a request changes without touching the index. With a at seq 1, b at 2 and nextSeq
// 3, the upserts b=x, c=y, c=z give the rows (2, b, x) and (3, c, z) and a nextSeq of 4: a known
// key keeps its place, and a repeated one takes its last value. The new nextSeq travels in the
// plan, so a failed file write leaves the box's own counter as it was.
Box::Plan Box::plan(Request request, const Index& index, std::int64_t nextSeq)
{
    Plan plan;
    plan.clearFirst = request.clear;
    QSet<QString> removed;
    for (QString& key : request.removals) {
        // Repeated and unknown keys are dropped, so a removal that finds nothing adds nothing to
        // the plan.
        if (removed.contains(key)) continue;
        const auto slot = index.byKey.constFind(key);
        if (slot == index.byKey.constEnd()) continue;
        removed.insert(key);
        plan.removals.emplace_back(std::move(key), slot->seq);
    }
    QHash<QString, std::size_t> rowOfKey;
    rowOfKey.reserve(static_cast<qsizetype>(request.upserts.size()));
    plan.upserts.reserve(request.upserts.size());
    for (Entry& entry : request.upserts) {
        const auto pending = rowOfKey.constFind(entry.first);
        if (pending != rowOfKey.constEnd()) {
            plan.upserts[*pending].value = std::move(entry.second);
            continue;
        }
        // After a clear no old place counts: every key gets a new seq, and numbering goes on from
        // nextSeq instead of starting over.
        const auto slot = request.clear ? index.byKey.constEnd() : index.byKey.constFind(entry.first);
        const std::int64_t seq = slot != index.byKey.constEnd() ? slot->seq : nextSeq++;
        // The position is taken and the key copied before push_back, which adds the row and moves
        // the key away.
        rowOfKey.insert(entry.first, plan.upserts.size());
        plan.upserts.push_back(BoxFileRow{seq, std::move(entry.first), std::move(entry.second)});
    }
    plan.nextSeq = nextSeq;
    return plan;
}

void Box::writeTo(BoxFile& file, const Plan& plan)
{
    std::vector<std::int64_t> removals;
    removals.reserve(plan.removals.size());
    for (const auto& [key, seq] : plan.removals) removals.push_back(seq);
    file.write(plan.upserts, removals, plan.clearFirst);
}

bool Box::wouldRehash(std::size_t added) const
{
    const qsizetype size = index_.byKey.size();
    // added also counts keys that are only replaced, so this may say yes without need. For a box
    // past kIndexOnWorker with 1500 entries and room for 1536, 40 upserts give 1540 and count as
    // growth.
    return size >= static_cast<qsizetype>(kIndexOnWorker) && size + static_cast<qsizetype>(added) > index_.byKey.capacity();
}

// Works on the box's own index or on a worker's copy. It moves the values out of the plan, so
// writeTo() must have used the plan before.
void Box::applyTo(Index& index, Plan& plan)
{
    if (plan.clearFirst) index = Index{};
    // Grown once for all of it (on a copy, this is where it is copied).
    if (!plan.upserts.empty()) index.byKey.reserve(index.byKey.size() + static_cast<qsizetype>(plan.upserts.size()));
    for (const auto& [key, seq] : plan.removals) {
        index.order.remove(seq);
        index.byKey.remove(key);
    }
    for (BoxFileRow& row : plan.upserts) {
        auto it = index.byKey.find(row.key);
        if (it == index.byKey.end()) {
            // A new seq comes from nextSeq and lies above those present, which makes the end the
            // right hint.
            index.order.insert(index.order.cend(), row.seq, row.key);
            index.byKey.insert(row.key, Slot{row.seq, std::move(row.value)});
        } else {
            // Only the value changes; seq and the entry in order stay, so the key keeps its place.
            it->value = std::move(row.value);
        }
    }
}

void Box::apply(Plan& plan)
{
    // The old index is swapped out first, so that a large one is freed on a worker; applyTo() then
    // clears an index that is already empty.
    if (plan.clearFirst) freeOnWorker(std::exchange(index_, Index{}));
    applyTo(index_, plan);
    nextSeq_ = plan.nextSeq;
    ++revision_;
}

QCoro::Task<> Box::submit(Request request)
{
    if (inMemory_) {
        // Without a file there is nothing to wait for: the change is in the index before submit()
        // first suspends.
        Plan planned = plan(std::move(request), index_, nextSeq_);
        if (!planned.isEmpty()) apply(planned);
        co_return;
    }
    // Queued now, so that writes reach the file in the order they were asked for.
    std::shared_ptr<Completion> mine = std::make_shared<Completion>();
    std::shared_ptr<Completion> previous = std::exchange(tail_, mine);
    // The job gets its own reference to the box, which keeps it alive until the write is done even
    // if the caller lets go of it.
    auto committing = commit(shared_from_this(), std::move(previous), std::move(mine), std::move(request));
    co_await std::move(committing);
}

// Runs one queued write: wait for the job before, plan, write the file, then take the change into
// the index. If the file write throws, index_, nextSeq_ and revision_ stay as they were and the
// error goes to the caller of this write alone.
QCoro::Task<> Box::commit(std::shared_ptr<Box> self, std::shared_ptr<Completion> previous, std::shared_ptr<Completion> mine, Request request)
{
    if (previous) {
        auto waiting = Completion::waitFor(previous);
        co_await waiting;
    }
    // At the front of the queue: nothing else changes the index until this
    // job is done, so it is planned against the index as it stands.
    std::exception_ptr error;
    const std::shared_ptr<BoxFile> file = self->file_;
    try {
        // A small request is planned on this thread and only its file write goes to a worker; a
        // large one is planned, written and indexed there.
        if (request.size() < kIndexOnWorker) {
            // Shared because the worker writes from the plan and the index takes its values
            // afterwards.
            auto planned = std::make_shared<Plan>(plan(std::move(request), self->index_, self->nextSeq_));
            if (!planned->isEmpty()) {
                auto writing = runInBackground([file, planned]() {
                    writeTo(*file, *planned);
                    return true;
                });
                co_await std::move(writing);
                // close() may have been called during the wait. The write is in the file by then,
                // but a closed box answers no reads, so its index is left alone.
                if (self->open_ && (self->index_.isShared() || self->wouldRehash(planned->upserts.size()))) {
                    // A read on a worker still holds the index, or a large
                    // index is about to grow: either way taking the write in
                    // here would copy all of it on this thread, so the next
                    // index is built on a worker. Nothing else changes the
                    // index until this job is done.
                    auto rebuilding = runInBackground([base = self->index_, planned]() mutable {
                        Index next = std::move(base);
                        applyTo(next, *planned);
                        return next;
                    });
                    Index next = co_await std::move(rebuilding);
                    // Checked again, as building the index was another wait. The finished index is
                    // swapped in whole, so a read on this thread sees either the old state or the
                    // new one.
                    if (self->open_) {
                        freeOnWorker(std::exchange(self->index_, std::move(next)));
                        self->nextSeq_ = planned->nextSeq;
                        ++self->revision_;
                    } else {
                        freeOnWorker(std::move(next));
                    }
                } else if (self->open_) {
                    self->apply(*planned);
                }
            }
        } else {
            struct Outcome {
                Index next;
                std::int64_t nextSeq = 1;
            };
            // The worker plans against a copy of the index (sharing its data,
            // so this thread may go on reading it) and builds the next one.
            auto writing = runInBackground([file, request = std::move(request), base = self->index_, nextSeq = self->nextSeq_]() mutable {
                Plan planned = plan(std::move(request), base, nextSeq);
                // An empty result means that nothing changed: the file is not written and
                // revision_ does not move.
                if (planned.isEmpty()) return std::optional<Outcome>();
                // The file comes before the index, both because applyTo() empties the plan's
                // values and because a failed write must not yield a new index.
                writeTo(*file, planned);
                Outcome outcome{std::move(base), planned.nextSeq};
                applyTo(outcome.next, planned);
                return std::optional<Outcome>(std::move(outcome));
            });
            std::optional<Outcome> outcome = co_await std::move(writing);
            if (outcome && self->open_) {
                freeOnWorker(std::exchange(self->index_, std::move(outcome->next)));
                self->nextSeq_ = outcome->nextSeq;
                ++self->revision_;
            } else if (outcome) {
                freeOnWorker(std::move(outcome->next));
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Completed after a failure too; otherwise every later write and the closing would wait
    // forever. The error is thrown on only after that.
    mine->complete();
    if (error) std::rethrow_exception(error);
}

// Returns without waiting for the file, and a second call does nothing. Whoever needs the file to
// be closed awaits released().
void Box::close()
{
    if (!open_) return;
    open_ = false;
    auto done = std::make_shared<Completion>();
    released_ = done;
    if (inMemory_) {
        freeOnWorker(std::exchange(index_, Index{}));
        done->complete();
        return;
    }
    // The closing is the last job of the queue: every write asked for before
    // still reaches the file, none can be asked for after.
    std::shared_ptr<Completion> previous = std::exchange(tail_, done);
    startDetached(closeFile(shared_from_this(), std::move(previous), done));
}

QCoro::Task<> Box::closeFile(std::shared_ptr<Box> self, std::shared_ptr<Completion> previous, std::shared_ptr<Completion> done)
{
    // file_ and index_ may be taken from the box only after this wait, because the writes still
    // queued use both.
    if (previous) {
        auto waiting = Completion::waitFor(previous);
        co_await waiting;
    }
    // SQLite may fold its journal into the file while closing, so that is
    // done on a worker, and the index is freed there too.
    auto closing = runInBackground([file = std::exchange(self->file_, nullptr), index = std::exchange(self->index_, Index{})]() mutable {
        file->close();
        index = Index{};
        return true;
    });
    co_await std::move(closing);
    // Set after the worker has closed the file, so whoever awaited released() resumes with the
    // file no longer held by this box.
    done->complete();
}

QCoro::Task<> Box::released()
{
    // Before close() there is nothing to wait for, so this returns at once; it does not close the
    // box itself.
    if (!released_) co_return;
    const std::shared_ptr<Completion> done = released_;
    auto waiting = Completion::waitFor(done);
    co_await waiting;
}

} // namespace tavelin

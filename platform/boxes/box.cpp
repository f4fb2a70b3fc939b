#include "platform/boxes/box.h"

#include "platform/boxes/box_errors.h"

namespace tavelin {

std::shared_ptr<Box> Box::inMemory(QString name)
{
    return std::shared_ptr<Box>(new Box(std::move(name)));
}

std::shared_ptr<Box> Box::overFile(QString name, BoxFile::Loaded loaded)
{
    std::shared_ptr<Box> box(new Box(std::move(name)));
    box->file_ = std::move(loaded.file);
    box->slots_.reserve(static_cast<qsizetype>(loaded.rows.size()));
    for (BoxFileRow& row : loaded.rows) {
        box->order_.emplace_hint(box->order_.end(), row.seq, row.key);
        box->slots_.insert(row.key, Slot{row.seq, std::move(row.value)});
        box->nextSeq_ = std::max(box->nextSeq_, row.seq + 1);
    }
    // A damaged entry keeps its place in the file; new entries never take it.
    for (const DamagedBoxRow& row : loaded.damaged) {
        box->nextSeq_ = std::max(box->nextSeq_, row.seq + 1);
        box->dropped_.append(QStringLiteral("entry %1: %2").arg(row.seq).arg(row.reason));
    }
    return box;
}

void Box::ensureOpen() const
{
    if (!open_) {
        throw BoxClosedError(QStringLiteral("Box %1 has already been closed").arg(name_));
    }
}

std::optional<BoxValue> Box::get(const QString& key) const
{
    ensureOpen();
    const auto it = slots_.constFind(key);
    return it == slots_.constEnd() ? std::nullopt : std::optional<BoxValue>(it->value);
}

QStringList Box::keys() const
{
    ensureOpen();
    QStringList out;
    out.reserve(static_cast<qsizetype>(order_.size()));
    for (const auto& [seq, key] : order_) out.append(key);
    return out;
}

std::vector<Box::Entry> Box::entries() const
{
    ensureOpen();
    std::vector<Entry> out;
    out.reserve(order_.size());
    for (const auto& [seq, key] : order_) out.emplace_back(key, slots_.value(key).value);
    return out;
}

std::vector<BoxValue> Box::values() const
{
    ensureOpen();
    std::vector<BoxValue> out;
    out.reserve(order_.size());
    for (const auto& [seq, key] : order_) out.push_back(slots_.value(key).value);
    return out;
}

void Box::put(const QString& key, BoxValue value)
{
    putAll({Entry(key, std::move(value))});
}

void Box::putAll(const std::vector<Entry>& entries)
{
    ensureOpen();
    if (entries.empty()) return;
    std::vector<BoxFileRow> rows;
    rows.reserve(entries.size());
    QHash<QString, std::size_t> rowOfKey;
    std::int64_t next = nextSeq_;
    for (const Entry& entry : entries) {
        const auto pending = rowOfKey.constFind(entry.first);
        if (pending != rowOfKey.constEnd()) {
            rows[*pending].value = entry.second;
            continue;
        }
        const auto existing = slots_.constFind(entry.first);
        const std::int64_t seq = existing != slots_.constEnd() ? existing->seq : next++;
        rowOfKey.insert(entry.first, rows.size());
        rows.push_back(BoxFileRow{seq, entry.first, entry.second});
    }
    if (file_) file_->write(rows, {});
    for (BoxFileRow& row : rows) {
        auto it = slots_.find(row.key);
        if (it == slots_.end()) {
            order_.emplace_hint(order_.end(), row.seq, row.key);
            slots_.insert(row.key, Slot{row.seq, std::move(row.value)});
        } else {
            it->value = std::move(row.value);
        }
    }
    nextSeq_ = next;
}

void Box::remove(const QString& key)
{
    removeAll({key});
}

void Box::removeAll(const QStringList& keys)
{
    ensureOpen();
    std::vector<std::int64_t> removals;
    for (const QString& key : keys) {
        const auto it = slots_.constFind(key);
        if (it != slots_.constEnd()) removals.push_back(it->seq);
    }
    if (removals.empty()) return;
    if (file_) file_->write({}, removals);
    for (const QString& key : keys) {
        const auto it = slots_.find(key);
        if (it == slots_.end()) continue;
        order_.erase(it->seq);
        slots_.erase(it);
    }
}

void Box::clear()
{
    ensureOpen();
    if (file_) file_->write({}, {}, true);
    slots_.clear();
    order_.clear();
}

void Box::close()
{
    open_ = false;
    if (file_) file_->close();
    slots_.clear();
    order_.clear();
}

} // namespace tavelin

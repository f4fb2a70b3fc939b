#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace tavelin {

// A small map that keeps its keys in the order they were first inserted, as
// providers and stored records give them (header maps, seasons). Assigning an
// existing key replaces its value in place. Lookups are linear: these maps
// hold a handful of entries.
template <class K, class V>
class InsertionOrderedMap {
public:
    using Entry = std::pair<K, V>;

    InsertionOrderedMap() = default;
    InsertionOrderedMap(std::initializer_list<Entry> entries)
    {
        for (const Entry& entry : entries) insertOrAssign(entry.first, entry.second);
    }

    void insertOrAssign(K key, V value)
    {
        for (Entry& entry : entries_) {
            if (entry.first == key) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.append(Entry(std::move(key), std::move(value)));
    }

    const V* find(const K& key) const
    {
        for (const Entry& entry : entries_) {
            if (entry.first == key) return &entry.second;
        }
        return nullptr;
    }

    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const InsertionOrderedMap& other) const { return entries_ == other.entries_; }

private:
    QList<Entry> entries_;
};

using OrderedTextMap = InsertionOrderedMap<QString, QString>;

} // namespace tavelin

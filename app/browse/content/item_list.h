#pragma once

#include <QList>

#include <memory>
#include <vector>

namespace tavelin {

// An immutable list of catalogue items, shared by every copy. Its entries
// point into the snapshot list they were taken from, which the list keeps
// alive, so filtering or sorting a catalogue of many thousands of titles
// copies no item. Two copies are the same list object when they share their
// data; a rebuilt list is another object even with equal items, which is
// what the views and the folded-title cache go by.
template <class T>
class ItemList {
public:
    using const_iterator = typename std::vector<const T*>::const_iterator;

    ItemList() = default;

    // Every item of the list, in order.
    static ItemList of(QList<T> source)
    {
        std::vector<const T*> items;
        items.reserve(static_cast<std::size_t>(source.size()));
        for (const T& item : std::as_const(source)) items.push_back(&item);
        return ItemList(std::make_shared<const Data>(Data{std::move(source), std::move(items)}));
    }

    // Items of this list (or of any list with the same source), in the
    // given order.
    ItemList derive(std::vector<const T*> items) const
    {
        return ItemList(std::make_shared<const Data>(Data{data_ ? data_->source : QList<T>(), std::move(items)}));
    }

    qsizetype size() const { return data_ ? static_cast<qsizetype>(data_->items.size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    const T& operator[](qsizetype index) const { return *data_->items[static_cast<std::size_t>(index)]; }
    const T* pointerAt(qsizetype index) const { return data_->items[static_cast<std::size_t>(index)]; }
    const std::vector<const T*>& pointers() const
    {
        static const std::vector<const T*> none;
        return data_ ? data_->items : none;
    }
    const_iterator begin() const { return pointers().begin(); }
    const_iterator end() const { return pointers().end(); }

    // The list the items were taken from.
    QList<T> source() const { return data_ ? data_->source : QList<T>(); }

    bool isSameList(const ItemList& other) const { return data_ == other.data_; }
    // The list's identity, for caches that must forget the list with it.
    std::weak_ptr<const void> identity() const { return data_; }
    const void* identityKey() const { return data_.get(); }

    // Element by element: the same item, or an equal one.
    bool operator==(const ItemList& other) const
    {
        if (data_ == other.data_) return true;
        if (size() != other.size()) return false;
        const auto& mine = pointers();
        const auto& theirs = other.pointers();
        for (std::size_t i = 0; i < mine.size(); ++i) {
            if (mine[i] != theirs[i] && !(*mine[i] == *theirs[i])) return false;
        }
        return true;
    }

private:
    struct Data {
        QList<T> source;
        std::vector<const T*> items;
    };
    explicit ItemList(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_;
};

} // namespace tavelin

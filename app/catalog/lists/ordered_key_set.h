#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace tavelin {

// A set of user-list keys that keeps the order in which keys were added, with
// constant-time membership: favourites of a large account hold thousands.
class OrderedKeySet {
public:
    OrderedKeySet() = default;

    bool contains(const QString& key) const { return members_.contains(key); }
    qsizetype size() const { return order_.size(); }
    bool isEmpty() const { return order_.isEmpty(); }
    const QStringList& toList() const { return order_; }

    // An added key goes to the end; adding a member changes nothing.
    void insert(const QString& key)
    {
        if (members_.contains(key)) return;
        members_.insert(key);
        order_.append(key);
    }
    void remove(const QString& key)
    {
        if (!members_.remove(key)) return;
        order_.removeOne(key);
    }

    // Equal when they hold the same keys in the same order.
    bool operator==(const OrderedKeySet& other) const { return order_ == other.order_; }

private:
    QStringList order_;
    QSet<QString> members_;
};

} // namespace tavelin

/*
 * Keeps the items in a map and fails on demand. Reads, writes and removals pass check() before
 * they touch the map, so a refused operation leaves the values as they were. The exception is
 * thrown inside the coroutine and reaches the caller when the task is awaited.
 */
#include "platform/securestore/in_memory_secure_store.h"

namespace tavelin {

void InMemorySecureStore::check(Operation operation) const
{
    const bool failing = operation == Operation::read ? failRead_ : operation == Operation::write ? failWrite_ : failRemove_;
    if (failing) {
        throw SecureStoreError(QStringLiteral("The secure store is unavailable"));
    }
}

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    // Counted before the check, so refused reads count too.
    ++reads_;
    check(Operation::read);
    const auto it = values_.constFind(key);
    // None means the key is absent; a stored empty text comes back as an empty string.
    co_return it == values_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value)
{
    ++writes_;
    check(Operation::write);
    values_.insert(key, value);
    co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key)
{
    check(Operation::remove);
    values_.remove(key);
    co_return;
}

void InMemorySecureStore::setFailing(Operation operation, bool failing)
{
    switch (operation) {
    case Operation::read: failRead_ = failing; break;
    case Operation::write: failWrite_ = failing; break;
    case Operation::remove: failRemove_ = failing; break;
    }
}

void InMemorySecureStore::setAllFailing(bool failing)
{
    failRead_ = failWrite_ = failRemove_ = failing;
}

} // namespace tavelin

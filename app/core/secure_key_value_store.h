#pragma once

#include "app/core/errors.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin {

// Raised when the keychain refuses or fails an operation.
class SecureStoreError : public AppError {
public:
    using AppError::AppError;
};

// Raised when the keychain is locked or cannot be reached. An item may well
// exist behind it, so a caller must never take this for "absent" and create
// (or overwrite) the item in its place.
class SecureStoreUnavailableError : public SecureStoreError {
public:
    using SecureStoreError::SecureStoreError;
};

// The keychain-backed key-value store for secrets and small private values:
// the box key, the session, the guest profile, consent, the device id. Every
// operation is asynchronous and raises SecureStoreError on failure
// (SecureStoreUnavailableError while the keychain is locked or unreachable).
class SecureKeyValueStore {
public:
    virtual ~SecureKeyValueStore() = default;

    // The value under key, or none only when the keychain, open and
    // answering, says that the item does not exist. A keychain that cannot
    // tell raises SecureStoreUnavailableError instead.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent item is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;

    // The items start-up is about to read. A store that waits for each
    // answer may ask for all of them at once now and answer their reads from
    // there until endReadAhead(), save an item written or removed since.
    virtual void readAhead(const QStringList& keys) { Q_UNUSED(keys); }
    virtual void endReadAhead() {}
};

} // namespace tavelin

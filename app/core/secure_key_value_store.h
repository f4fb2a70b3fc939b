#pragma once

#include "app/core/errors.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tavelin {

// Raised when the keychain cannot be read or written (locked, missing, refused).
class SecureStoreError : public AppError {
public:
    using AppError::AppError;
};

// The keychain-backed key-value store for secrets and small private values:
// the box key, the session, the guest profile, consent, the device id. Every
// operation is asynchronous and raises SecureStoreError on failure.
class SecureKeyValueStore {
public:
    virtual ~SecureKeyValueStore() = default;

    // The value under key, or none when the item does not exist.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent item is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace tavelin

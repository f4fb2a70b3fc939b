#pragma once

#include "app/core/errors.h"
#include "app/core/message_key.h"
#include "app/core/result.h"

#include <optional>

namespace tavelin {

enum class SecureStorageFailureReason { unavailable, corruptKey };

// "unavailable" or "corruptKey".
QString reasonName(SecureStorageFailureReason reason);
// "SecureStorageFailureReason." followed by the name.
QString debugText(SecureStorageFailureReason reason);

// The failure of the box key: always the message key that the screens
// translate, with the reason beside it.
class SecureStorageFailure : public Failure {
public:
    static inline const QString kMessage = messageKey(u"home_error_secure_storage_unavailable");

    explicit SecureStorageFailure(SecureStorageFailureReason reason) : Failure(kMessage, reasonName(reason)), reason_(reason) {}
    SecureStorageFailureReason reason() const { return reason_; }
    bool operator==(const SecureStorageFailure&) const = default;

    // The reason of a storage failure that travelled as a plain Failure (in a
    // Result); none for any other failure. A storage failure whose reason was
    // lost on the way counts as unavailable, the reason that destroys nothing.
    static std::optional<SecureStorageFailureReason> reasonOf(const Failure& failure);

private:
    SecureStorageFailureReason reason_;
};

// Raised when a box cannot be opened for lack of a usable key. Callers tell it
// apart from other errors and pass its failure on.
class SecureStorageException : public AppError {
public:
    explicit SecureStorageException(SecureStorageFailure failure);
    const SecureStorageFailure& failure() const { return failure_; }
    const QString& message() const { return failure_.message(); }

private:
    SecureStorageFailure failure_;
};

// A value or the key's failure. Result<T> keeps a plain Failure, which would
// lose the reason.
template <class T>
class SecureStorageResult {
public:
    static SecureStorageResult success(T value) { return SecureStorageResult(std::move(value), std::nullopt); }
    static SecureStorageResult failure(SecureStorageFailure failure) { return SecureStorageResult(std::nullopt, failure); }

    bool isSuccess() const { return value_.has_value(); }
    const std::optional<T>& value() const { return value_; }
    const std::optional<SecureStorageFailure>& failure() const { return failure_; }

private:
    SecureStorageResult(std::optional<T> value, std::optional<SecureStorageFailure> failure)
        : value_(std::move(value)), failure_(std::move(failure)) {}
    std::optional<T> value_;
    std::optional<SecureStorageFailure> failure_;
};

} // namespace tavelin

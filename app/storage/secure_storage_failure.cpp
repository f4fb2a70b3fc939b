/*
 * Turns the key's failure reasons into text and back: SecureStorageFailure keeps reasonName() as
 * its detail, and reasonOf() compares against the same spelling.
 */
#include "app/storage/secure_storage_failure.h"

namespace tavelin {

QString reasonName(SecureStorageFailureReason reason)
{
    switch (reason) {
    case SecureStorageFailureReason::unavailable: return QStringLiteral("unavailable");
    case SecureStorageFailureReason::corruptKey: return QStringLiteral("corruptKey");
    }
    // Reached for a value outside the enumeration.
    return QStringLiteral("unavailable");
}

QString debugText(SecureStorageFailureReason reason)
{
    return QStringLiteral("SecureStorageFailureReason.") + reasonName(reason);
}

std::optional<SecureStorageFailureReason> SecureStorageFailure::reasonOf(const Failure& failure)
{
    // The message is checked first, because an unrelated failure could carry the same detail.
    if (failure.message() != kMessage) return std::nullopt;
    if (failure.detail() == reasonName(SecureStorageFailureReason::corruptKey)) return SecureStorageFailureReason::corruptKey;
    return SecureStorageFailureReason::unavailable;
}

// The base is initialised before failure_, so the argument is read before it is moved from.
SecureStorageException::SecureStorageException(SecureStorageFailure failure)
    : AppError(QStringLiteral("SecureStorageException(") + reasonName(failure.reason()) + QStringLiteral("): ") + failure.message()),
      failure_(std::move(failure)) {}

} // namespace tavelin

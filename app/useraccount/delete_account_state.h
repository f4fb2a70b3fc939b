#pragma once

#include <QString>

#include <optional>

namespace tavelin {

enum class DeleteAccountStatus { idle, sendingCode, awaitingCode, deleting, invalidCode, error, success };

// What the delete-account page shows.
struct DeleteAccountState {
    // The user's address, shown in the code step.
    QString email;
    DeleteAccountStatus status = DeleteAccountStatus::idle;
    // A code was asked for: the code step is shown.
    bool codeSent = false;
    // The failure text of the last failed request; it may stand beside
    // awaitingCode (a resend that failed, a rate limit).
    std::optional<QString> errorText;

    struct Changes {
        std::optional<QString> email{};
        std::optional<DeleteAccountStatus> status{};
        std::optional<bool> codeSent{};
        // Not given: the error text stays; given as none: it is cleared.
        std::optional<std::optional<QString>> errorText{};
    };
    // Only the given fields change.
    DeleteAccountState copyWith(const Changes& changes) const
    {
        return DeleteAccountState{changes.email.value_or(email), changes.status.value_or(status), changes.codeSent.value_or(codeSent),
            changes.errorText.value_or(errorText)};
    }

    bool showsCodeStep() const { return codeSent && status != DeleteAccountStatus::success; }
    bool isBusy() const { return status == DeleteAccountStatus::sendingCode || status == DeleteAccountStatus::deleting; }

    bool operator==(const DeleteAccountState&) const = default;
};

// The message key of a failure text of the deletion.
QString deletionErrorKey(const QString& failureText);

} // namespace tavelin

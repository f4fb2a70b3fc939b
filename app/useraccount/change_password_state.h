#pragma once

#include <QString>

#include <optional>

namespace tavelin {

enum class ChangePasswordStatus { idle, sendingCode, awaitingCode, verifying, invalidCode, error, success };

// What the password page and the settings pane show.
struct ChangePasswordState {
    // The current user has not been read yet.
    bool isLoading = true;
    // False: the texts of setting a first password.
    bool hasPassword = false;
    // The address the code goes to.
    QString email;
    ChangePasswordStatus status = ChangePasswordStatus::idle;
    // A code was sent during this flow: the code step is shown.
    bool codeSent = false;
    // The failure text of the last failed step; only ever with status error.
    std::optional<QString> errorText;

    struct Changes {
        std::optional<bool> isLoading{};
        std::optional<bool> hasPassword{};
        std::optional<QString> email{};
        std::optional<ChangePasswordStatus> status{};
        std::optional<bool> codeSent{};
        std::optional<QString> errorText{};
    };
    // The named fields replaced; the error text is carried only when it is
    // given together with the status error, and dropped otherwise.
    ChangePasswordState copyWith(const Changes& changes) const
    {
        ChangePasswordState next = *this;
        next.isLoading = changes.isLoading.value_or(isLoading);
        next.hasPassword = changes.hasPassword.value_or(hasPassword);
        next.email = changes.email.value_or(email);
        next.status = changes.status.value_or(status);
        next.codeSent = changes.codeSent.value_or(codeSent);
        next.errorText = changes.status == ChangePasswordStatus::error ? changes.errorText : std::nullopt;
        return next;
    }

    // The code step is shown; otherwise the new-password step.
    bool showsCodeStep() const { return codeSent && status != ChangePasswordStatus::success; }
    // A request runs: no submission and no resend.
    bool isBusy() const { return status == ChangePasswordStatus::sendingCode || status == ChangePasswordStatus::verifying; }

    bool operator==(const ChangePasswordState&) const = default;
};

} // namespace tavelin

#pragma once

#include <QString>

#include <optional>

namespace tavelin {

enum class ForgotPasswordStatus { idle, sendingCode, awaitingCode, verifying, invalidCode, error, success };

// What the forgot-password page shows.
struct ForgotPasswordState {
    // The trimmed address the code was asked for.
    QString email;
    ForgotPasswordStatus status = ForgotPasswordStatus::idle;
    // A code was sent: the code step is shown.
    bool codeSent = false;
    // The failure text of the last failed step; only ever with status error.
    std::optional<QString> errorText;

    // A new status, optionally a new address and code flag; the error text
    // is carried only with the status error.
    ForgotPasswordState copyWith(ForgotPasswordStatus nextStatus, std::optional<QString> nextEmail = std::nullopt,
        std::optional<bool> nextCodeSent = std::nullopt, std::optional<QString> nextErrorText = std::nullopt) const
    {
        return ForgotPasswordState{nextEmail.value_or(email), nextStatus, nextCodeSent.value_or(codeSent),
            nextStatus == ForgotPasswordStatus::error ? std::move(nextErrorText) : std::nullopt};
    }

    bool showsCodeStep() const { return codeSent && status != ForgotPasswordStatus::success; }
    bool isBusy() const { return status == ForgotPasswordStatus::sendingCode || status == ForgotPasswordStatus::verifying; }

    bool operator==(const ForgotPasswordState&) const = default;
};

} // namespace tavelin

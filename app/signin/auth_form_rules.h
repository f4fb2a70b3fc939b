#pragma once

#include <QString>

#include <optional>

namespace tavelin {

// The shared rules of the sign-in, sign-up and password forms. Each takes
// the text as typed and gives the message key of the error shown under the
// field, or none when the text passes.

// Required, and it must hold an "@"; the address is checked by the service.
std::optional<QString> validateEmailAddress(const QString& text);
// Required; nothing more, so that an existing password is never refused here.
std::optional<QString> validatePasswordRequired(const QString& text);
// Required and at least kMinimumPasswordLength characters (code points).
std::optional<QString> validateNewPassword(const QString& text);
// Required and the same as the form's own password field.
std::optional<QString> validateConfirmPassword(const QString& text, const QString& password);
// Required: something besides blanks.
std::optional<QString> validateVerificationCode(const QString& text);

inline constexpr int kMinimumPasswordLength = 6;

} // namespace tavelin

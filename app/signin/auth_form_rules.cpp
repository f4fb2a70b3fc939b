/*
 * Each check goes from missing to wrong and returns at the first error, so a text gets one message
 * at a time.
 */
#include "app/signin/auth_form_rules.h"

#include "app/core/message_key.h"

#include <QList>

namespace tavelin {

std::optional<QString> validateEmailAddress(const QString& text)
{
    if (text.isEmpty()) return messageKey(u"error_email_required");
    // A plain search: even "@" alone passes here.
    if (!text.contains(u'@')) return messageKey(u"error_email_invalid");
    return std::nullopt;
}

std::optional<QString> validatePasswordRequired(const QString& text)
{
    if (text.isEmpty()) return messageKey(u"error_password_required");
    return std::nullopt;
}

std::optional<QString> validateNewPassword(const QString& text)
{
    if (text.isEmpty()) return messageKey(u"error_password_required");
    // Characters as the user sees them count, not UTF-16 units: two emoji are two.
    if (text.toUcs4().size() < kMinimumPasswordLength) return messageKey(u"error_password_too_short");
    return std::nullopt;
}

std::optional<QString> validateConfirmPassword(const QString& text, const QString& password)
{
    // Tested first, so two empty fields are reported as missing and not accepted as equal.
    if (text.isEmpty()) return messageKey(u"error_confirm_password_required");
    if (text != password) return messageKey(u"error_passwords_do_not_match");
    return std::nullopt;
}

std::optional<QString> validateVerificationCode(const QString& text)
{
    // Only the test trims: " 123 " passes, and the caller still holds it with its blanks.
    if (text.trimmed().isEmpty()) return messageKey(u"error_verification_code_required");
    return std::nullopt;
}

} // namespace tavelin

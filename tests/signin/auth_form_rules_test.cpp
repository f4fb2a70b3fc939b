/*
 * Feeds fixed inputs to the four field checks of the sign-in forms and compares the error key each
 * one answers. The checks run while the table is built, so the loop below only compares. The rows
 * circle the limit of six characters, where an emoji counts as one although it takes two UTF-16
 * units, and show which checks overlook blanks: the code does, the password and its repetition do
 * not.
 */
#include "app/signin/auth_form_rules.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(AuthFormRules, EachRuleGivesTheKeyOfItsFirstFailure)
{
    const QString none;
    // For a length, five characters fail and six pass; three emoji fill six UTF-16 units and still
    // fail.
    const struct {
        const char* name;
        std::optional<QString> got;
        QString expected;
    } cases[] = {
        {"no password", validateNewPassword(QString()), "error_password_required"},
        {"5 characters", validateNewPassword(QStringLiteral("abcde")), "error_password_too_short"},
        {"6 characters", validateNewPassword(QStringLiteral("abcdef")), none},
        {"blanks count", validateNewPassword(QStringLiteral("      ")), none},
        {"3 emoji are 3 characters", validateNewPassword(QStringLiteral("😀😀😀")), "error_password_too_short"},
        {"6 emoji", validateNewPassword(QStringLiteral("😀😀😀😀😀😀")), none},
        {"right-to-left text", validateNewPassword(QStringLiteral("كلمة سر")), none},
        {"no repetition", validateConfirmPassword(QString(), QStringLiteral("abcdef")), "error_confirm_password_required"},
        {"another repetition", validateConfirmPassword(QStringLiteral("abcdeg"), QStringLiteral("abcdef")), "error_passwords_do_not_match"},
        {"a repetition is not trimmed", validateConfirmPassword(QStringLiteral("abcdef "), QStringLiteral("abcdef")), "error_passwords_do_not_match"},
        {"the same", validateConfirmPassword(QStringLiteral("كلمة سر"), QStringLiteral("كلمة سر")), none},
        {"no code", validateVerificationCode(QString()), "error_verification_code_required"},
        {"blanks only", validateVerificationCode(QStringLiteral(" \t\n")), "error_verification_code_required"},
        {"a code with blanks", validateVerificationCode(QStringLiteral(" 123456\n")), none},
        {"no address", validateEmailAddress(QString()), "error_email_required"},
        {"no @", validateEmailAddress(QStringLiteral("ada.example.com")), "error_email_invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A passing check may hold no value; value_or turns this into an empty string.
        EXPECT_EQ(c.got.value_or(QString()), c.expected);
    }
}

} // namespace
} // namespace tavelin

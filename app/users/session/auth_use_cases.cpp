/*
 * Checks what was entered before the repository is asked. Each execute stops at the first check
 * that does not hold and returns a failure without calling the repository; otherwise it awaits one
 * repository call and passes its Result back unchanged. Missing parameters are a failure too, not
 * an exception. Most failures are plain sentences, while a bad address in the two mail requests
 * gives a key from authkeys.
 */
#include "app/users/session/auth_use_cases.h"

#include "app/users/session/auth_failure_keys.h"

namespace tavelin {

QCoro::Task<Result<AuthResult>> SignInWithEmail::execute(std::optional<SignInParams> params)
{
    if (!params) co_return Result<AuthResult>::failure(QStringLiteral("Sign in parameters are required"));
    // Tested untrimmed, so an address of blanks alone passes here and is left to the service to
    // refuse.
    if (params->email.isEmpty()) co_return Result<AuthResult>::failure(QStringLiteral("Email is required"));
    if (params->password.isEmpty()) co_return Result<AuthResult>::failure(QStringLiteral("Password is required"));
    co_return co_await repository().signInWithEmail(params->email, params->password);
}

QCoro::Task<Result<AuthResult>> SignUpWithEmail::execute(std::optional<SignUpParams> params)
{
    if (!params) co_return Result<AuthResult>::failure(QStringLiteral("Sign up parameters are required"));
    if (params->email.isEmpty()) co_return Result<AuthResult>::failure(QStringLiteral("Email is required"));
    if (params->password.isEmpty()) co_return Result<AuthResult>::failure(QStringLiteral("Password is required"));
    // size() counts UTF-16 units: "abc12" has 5 and is refused, "abc123" has 6 and goes on. The
    // text spells out the 6, so it must change together with kMinPasswordLength.
    if (params->password.size() < kMinPasswordLength) co_return Result<AuthResult>::failure(QStringLiteral("Password must be at least 6 characters"));
    co_return co_await repository().signUpWithEmail(params->email, params->password);
}

namespace {

// The trimmed address, when it can be one.
std::optional<QString> mailAddressOf(const std::optional<PasswordResetEmail>& params)
{
    const QString email = params ? params->email.trimmed() : QString();
    if (email.isEmpty() || !email.contains(u'@')) return std::nullopt;
    return email;
}

} // namespace

QCoro::Task<VoidResult> SendPasswordResetCode::execute(std::optional<PasswordResetEmail> params)
{
    const auto email = mailAddressOf(params);
    if (!email) co_return VoidResult::failure(authkeys::invalidEmail);
    co_return co_await repository().sendPasswordResetCode(*email);
}

QCoro::Task<VoidResult> SendPasswordChangeCode::execute(std::optional<PasswordResetEmail> params)
{
    const auto email = mailAddressOf(params);
    if (!email) co_return VoidResult::failure(authkeys::invalidEmail);
    co_return co_await repository().sendPasswordChangeCode(*email);
}

QCoro::Task<VoidResult> ResetPasswordWithCode::execute(std::optional<ResetPasswordParams> params)
{
    const QString code = params ? params->code.trimmed() : QString();
    // The test of params has to stay first, since newPassword is read through it. The trimmed code
    // is what gets sent, while address and password go on as given.
    if (!params || code.isEmpty() || params->newPassword.isEmpty()) {
        co_return VoidResult::failure(QStringLiteral("Recovery code and new password required"));
    }
    co_return co_await repository().resetPasswordWithCode(code, params->email, params->newPassword);
}

QCoro::Task<VoidResult> UpdatePassword::execute(std::optional<UpdatePasswordParams> params)
{
    // Only the new password is required at this point; code and address are forwarded unchecked
    // and untrimmed.
    if (!params || params->newPassword.isEmpty()) co_return VoidResult::failure(QStringLiteral("New password is required"));
    co_return co_await repository().updatePassword(params->code, params->email, params->newPassword);
}

QCoro::Task<VoidResult> DeleteOwnAccount::execute(std::optional<DeleteOwnAccountParams> params)
{
    // Missing parameters and a code of blanks both become an empty string, so the one test below
    // covers both.
    const QString code = params ? params->code.trimmed() : QString();
    if (code.isEmpty()) co_return VoidResult::failure(QStringLiteral("Verification code required"));
    co_return co_await repository().deleteOwnAccount(code);
}

} // namespace tavelin

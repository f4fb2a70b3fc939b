#pragma once

#include "app/core/use_case.h"
#include "app/users/session/auth_repository.h"

#include <memory>

namespace tavelin {

struct SignInParams {
    QString email;
    QString password;
    bool operator==(const SignInParams&) const = default;
};

struct SignUpParams {
    QString email;
    QString password;
    bool operator==(const SignUpParams&) const = default;
};

struct PasswordResetEmail {
    QString email;
    bool operator==(const PasswordResetEmail&) const = default;
};

struct ResetPasswordParams {
    QString email;
    QString code;
    QString newPassword;
    bool operator==(const ResetPasswordParams&) const = default;
};

struct UpdatePasswordParams {
    QString newPassword;
    QString email;
    QString code;
    bool operator==(const UpdatePasswordParams&) const = default;
};

struct DeleteOwnAccountParams {
    QString code;
    bool operator==(const DeleteOwnAccountParams&) const = default;
};

struct CheckAuthStatusParams {
    // A confirmation younger than the marker's age answers without the network.
    bool acceptVerifiedMarker = false;
    bool operator==(const CheckAuthStatusParams&) const = default;
};

// The base of the session use cases: one repository.
template <class P, class V>
class AuthUseCase : public UseCase<P, V> {
public:
    AuthUseCase(std::shared_ptr<AuthRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase<P, V>(std::move(logger)), repository_(std::move(repository)) {}

protected:
    AuthRepository& repository() { return *repository_; }

private:
    std::shared_ptr<AuthRepository> repository_;
};

// E-mail and password go on exactly as given.
class SignInWithEmail final : public AuthUseCase<SignInParams, AuthResult> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<Result<AuthResult>> execute(std::optional<SignInParams> params) override;
};

class SignUpWithEmail final : public AuthUseCase<SignUpParams, AuthResult> {
public:
    static constexpr int kMinPasswordLength = 6;
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<Result<AuthResult>> execute(std::optional<SignUpParams> params) override;
};

class SignInWithGoogle final : public AuthUseCase<NoParams, AuthResult> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<Result<AuthResult>> execute(std::optional<NoParams>) override { return repository().signInWithGoogle(); }
};

class SignInWithApple final : public AuthUseCase<NoParams, AuthResult> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<Result<AuthResult>> execute(std::optional<NoParams>) override { return repository().signInWithApple(); }
};

class SignOut final : public AuthUseCase<NoParams, void> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<NoParams>) override { return repository().signOut(); }
};

// No user is a success without a user.
class GetCurrentUser final : public AuthUseCase<NoParams, std::optional<AppUser>> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<Result<std::optional<AppUser>>> execute(std::optional<NoParams>) override { return repository().getCurrentUser(); }
};

// True while signed in.
class CheckAuthStatus final : public AuthUseCase<CheckAuthStatusParams, bool> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<Result<bool>> execute(std::optional<CheckAuthStatusParams> params) override
    {
        return repository().checkAuthStatus(params.value_or(CheckAuthStatusParams{}).acceptVerifiedMarker);
    }
};

// Sends the recovery code to the trimmed address.
class SendPasswordResetCode final : public AuthUseCase<PasswordResetEmail, void> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<PasswordResetEmail> params) override;
};

// Sends the code for a password change to the signed-in user's own
// (trimmed) address; unlike the recovery mail, each refusal is a failure.
class SendPasswordChangeCode final : public AuthUseCase<PasswordResetEmail, void> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<PasswordResetEmail> params) override;
};

// Sets a new password with an e-mailed code, then signs out.
class ResetPasswordWithCode final : public AuthUseCase<ResetPasswordParams, void> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<ResetPasswordParams> params) override;
};

// Sets or changes the signed-in user's password with an e-mailed code.
class UpdatePassword final : public AuthUseCase<UpdatePasswordParams, void> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<UpdatePasswordParams> params) override;
};

// Has the service mail the code that a deletion of the account needs.
class RequestAccountDeletionCode final : public AuthUseCase<NoParams, void> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<NoParams>) override { return repository().requestAccountDeletionCode(); }
};

// Deletes the account with the e-mailed (trimmed) code and wipes the user's
// local data; the session stays until a sign-out.
class DeleteOwnAccount final : public AuthUseCase<DeleteOwnAccountParams, void> {
public:
    using AuthUseCase::AuthUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<DeleteOwnAccountParams> params) override;
};

} // namespace tavelin

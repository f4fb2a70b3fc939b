/*
 * Answers auth calls in tests without any backend: an override adds a line to one shared call list
 * and then returns the result scripted for it in a public field. A test sets the fields before it
 * acts and compares the list afterwards, so both the arguments and the order of calls can be
 * checked. Sign-out can also be held open by a gate, to look at what happens while it is still
 * running.
 */
#pragma once

#include "app/core/completion.h"
#include "app/users/session/auth_repository.h"

#include <QStringList>

#include <optional>

namespace tavelin::testing {

// An auth repository that answers what a test scripts and names every call
// it received, with its arguments. Answers are handed out as copies (a
// co_return of a member would move it away).
class FakeAuthRepository final : public AuthRepository {
public:
    QCoro::Task<Result<bool>> checkAuthStatus(bool acceptVerifiedMarker) override
    {
        calls.append(QStringLiteral("checkAuthStatus ") + (acceptVerifiedMarker ? QStringLiteral("true") : QStringLiteral("false")));
        co_return Result<bool>(status);
    }
    QCoro::Task<Result<std::optional<AppUser>>> getCurrentUser() override
    {
        calls.append(QStringLiteral("getCurrentUser"));
        co_return Result<std::optional<AppUser>>(currentUser);
    }
    QCoro::Task<Result<AuthResult>> signInWithEmail(QString email, QString password) override
    {
        calls.append(QStringLiteral("signInWithEmail ") + email + u' ' + password);
        co_return Result<AuthResult>(signIn);
    }
    QCoro::Task<Result<AuthResult>> signUpWithEmail(QString email, QString password) override
    {
        calls.append(QStringLiteral("signUpWithEmail ") + email + u' ' + password);
        co_return Result<AuthResult>(signUp);
    }
    QCoro::Task<Result<AuthResult>> signInWithGoogle() override
    {
        calls.append(QStringLiteral("signInWithGoogle"));
        co_return Result<AuthResult>(google);
    }
    QCoro::Task<Result<AuthResult>> signInWithApple() override
    {
        calls.append(QStringLiteral("signInWithApple"));
        co_return Result<AuthResult>(apple);
    }
    QCoro::Task<VoidResult> signOut() override
    {
        calls.append(QStringLiteral("signOut"));
        // The call is already in the list at this point, so a test can see that a sign-out has
        // begun while the gate still holds it back.
        if (signOutGate) {
            auto gate = Completion::waitFor(signOutGate);
            co_await gate;
        }
        // Rises once the gate is passed, even when the scripted result is a failure: it counts
        // finished calls, not successful ones.
        signOutsFinished += 1;
        co_return VoidResult(signOutResult);
    }
    QCoro::Task<VoidResult> sendPasswordResetCode(QString email) override
    {
        calls.append(QStringLiteral("sendPasswordResetCode ") + email);
        // The same scripted result serves both code mails, the reset and the password update; a
        // test that needs them to differ must change it between calls.
        co_return VoidResult(passwordResult);
    }
    QCoro::Task<VoidResult> sendPasswordChangeCode(QString email) override
    {
        calls.append(QStringLiteral("sendPasswordChangeCode ") + email);
        co_return VoidResult(passwordResult);
    }
    QCoro::Task<VoidResult> requestAccountDeletionCode() override
    {
        calls.append(QStringLiteral("requestAccountDeletionCode"));
        co_return VoidResult(deletionCodeResult);
    }
    QCoro::Task<VoidResult> deleteOwnAccount(QString code) override
    {
        calls.append(QStringLiteral("deleteOwnAccount ") + code);
        co_return VoidResult(deletionResult);
    }
    QCoro::Task<VoidResult> resetPasswordWithCode(QString code, QString email, QString newPassword) override
    {
        calls.append(QStringLiteral("resetPasswordWithCode ") + code + u' ' + email + u' ' + newPassword);
        co_return VoidResult(passwordResult);
    }
    QCoro::Task<VoidResult> updatePassword(QString code, QString email, QString newPassword) override
    {
        calls.append(QStringLiteral("updatePassword ") + code + u' ' + email + u' ' + newPassword);
        co_return VoidResult(passwordResult);
    }

    // The id is "u-1" whatever the email, so two users made here with different emails still share
    // an id.
    static AppUser user(const QString& email = QStringLiteral("ada@example.com"))
    {
        return AppUser{QStringLiteral("u-1"), email, std::nullopt, std::nullopt, true, true};
    }

    QStringList calls;
    Result<bool> status = Result<bool>::success(true);
    // Succeeds with nobody found by default, although the status above says true and the sign-ins
    // return a user. The fields are independent: a scripted sign-in changes neither of them, so a
    // test that needs them to agree sets each.
    Result<std::optional<AppUser>> currentUser = Result<std::optional<AppUser>>::success(std::nullopt);
    Result<AuthResult> signIn = Result<AuthResult>::success(AuthResult::signedInAs(user()));
    Result<AuthResult> signUp = Result<AuthResult>::success(AuthResult::signedInAs(user()));
    Result<AuthResult> google = Result<AuthResult>::success(AuthResult::signedInAs(user()));
    Result<AuthResult> apple = Result<AuthResult>::success(AuthResult::signedInAs(user()));
    VoidResult signOutResult = VoidResult::success();
    // When set, a sign-out waits for it.
    std::shared_ptr<Completion> signOutGate;
    int signOutsFinished = 0;
    VoidResult passwordResult = VoidResult::success();
    VoidResult deletionCodeResult = VoidResult::success();
    VoidResult deletionResult = VoidResult::success();
};

} // namespace tavelin::testing

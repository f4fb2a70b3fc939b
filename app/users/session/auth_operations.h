#pragma once

#include "app/core/result.h"
#include "app/users/session/app_user.h"

#include <QCoroTask>

#include <optional>

namespace tavelin {

// The session operations, as both the repository and its remote source offer
// them. Every operation gives a Result and never throws.
class AuthOperations {
public:
    virtual ~AuthOperations() = default;

    // True while signed in; also when the service could not be asked
    // (offline, slow): only the service's own refusal signs out.
    virtual QCoro::Task<Result<bool>> checkAuthStatus(bool acceptVerifiedMarker) = 0;
    virtual QCoro::Task<Result<std::optional<AppUser>>> getCurrentUser() = 0;
    virtual QCoro::Task<Result<AuthResult>> signInWithEmail(QString email, QString password) = 0;
    virtual QCoro::Task<Result<AuthResult>> signUpWithEmail(QString email, QString password) = 0;
    virtual QCoro::Task<Result<AuthResult>> signInWithGoogle() = 0;
    virtual QCoro::Task<Result<AuthResult>> signInWithApple() = 0;
    virtual QCoro::Task<VoidResult> signOut() = 0;
    // The recovery mail of a user who is signed out: every refusal but a
    // rate limit reads as sent, so that nobody learns which addresses have
    // an account.
    virtual QCoro::Task<VoidResult> sendPasswordResetCode(QString email) = 0;
    // The same mail for the signed-in user's own address, whose refusals
    // there is nothing to hide about: each is a failure.
    virtual QCoro::Task<VoidResult> sendPasswordChangeCode(QString email) = 0;
    virtual QCoro::Task<VoidResult> resetPasswordWithCode(QString code, QString email, QString newPassword) = 0;
    virtual QCoro::Task<VoidResult> updatePassword(QString code, QString email, QString newPassword) = 0;
    // Has the service mail the signed-in user a code for deleting the account.
    virtual QCoro::Task<VoidResult> requestAccountDeletionCode() = 0;
    // Trades the code for a proof and deletes the account with it; the
    // repository then wipes what this machine keeps of the user, and the
    // session stays until a sign-out.
    virtual QCoro::Task<VoidResult> deleteOwnAccount(QString code) = 0;
};

} // namespace tavelin

#pragma once

#include "app/core/app_logger.h"
#include "app/users/browser/browser_sign_in.h"
#include "app/users/session/auth_remote_source.h"
#include "app/users/session/verified_session_marker.h"
#include "platform/backend/backend_client.h"

#include <memory>

namespace tavelin {

// The session operations over the backend client's auth service.
class BackendAuthSource final : public AuthRemoteSource {
public:
    // The user fetch and the refresh of the status check are each given this
    // long, so that a start never waits for a slow service.
    static constexpr Milliseconds kCheckLimit{3000};

    // emailRedirectUrl: the confirmation page that a sign-up's mail links to
    // (the product site's "/auth/confirm"); empty leaves it to the service.
    BackendAuthSource(std::shared_ptr<BackendClient> client, std::shared_ptr<AppLogger> logger, std::shared_ptr<VerifiedSessionMarker> marker,
        std::shared_ptr<BrowserSignIn> browser, QString emailRedirectUrl);

    QCoro::Task<Result<bool>> checkAuthStatus(bool acceptVerifiedMarker) override;
    QCoro::Task<Result<std::optional<AppUser>>> getCurrentUser() override;
    QCoro::Task<Result<AuthResult>> signInWithEmail(QString email, QString password) override;
    QCoro::Task<Result<AuthResult>> signUpWithEmail(QString email, QString password) override;
    QCoro::Task<Result<AuthResult>> signInWithGoogle() override;
    QCoro::Task<Result<AuthResult>> signInWithApple() override;
    QCoro::Task<VoidResult> signOut() override;
    QCoro::Task<VoidResult> sendPasswordResetCode(QString email) override;
    QCoro::Task<VoidResult> sendPasswordChangeCode(QString email) override;
    QCoro::Task<VoidResult> resetPasswordWithCode(QString code, QString email, QString newPassword) override;
    QCoro::Task<VoidResult> updatePassword(QString code, QString email, QString newPassword) override;
    QCoro::Task<VoidResult> requestAccountDeletionCode() override;
    QCoro::Task<VoidResult> deleteOwnAccount(QString code) override;

    // A new session for the refresh token, within the check limit: true when
    // one came, or when the service could not be asked; false without a
    // refresh token or when the service rejected it (the session is then
    // closed locally). Raises only unexpected errors.
    QCoro::Task<bool> refreshSession();

private:
    QCoro::Task<bool> checkStatus(bool acceptVerifiedMarker);
    // The signed-in result of a browser sign-in, else what it raised.
    QCoro::Task<std::pair<std::optional<AuthResult>, std::exception_ptr>> browserAttempt(QString provider);
    QCoro::Task<> recordVerification(QString userId, bool confirmed);
    // Drops the local session at once; a failed revoke is only logged.
    QCoro::Task<> signOutLocally();

    std::shared_ptr<BackendClient> client_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<VerifiedSessionMarker> marker_;
    std::shared_ptr<BrowserSignIn> browser_;
    QString emailRedirectUrl_;
};

} // namespace tavelin

#pragma once

#include "app/core/clock.h"
#include "app/core/secure_key_value_store.h"
#include "app/core/shared_load.h"
#include "platform/backend/backend_session.h"
#include "platform/backend/backend_transport.h"

#include <QObject>

#include <memory>
#include <optional>

namespace tavelin {

// What the auth service announces; listeners read the session from the client.
enum class AuthChangeEvent {
    initialSession,
    signedIn,
    signedOut,
    tokenRefreshed,
    userUpdated,
    passwordRecovery,
    userDeleted,
    mfaChallengeVerified,
};

// The outcome of a sign-in, sign-up, refresh or code exchange: the user when
// the service named one, the session when it opened one.
struct AuthResponse {
    std::optional<BackendUser> user;
    std::optional<BackendSession> session;
};

// The session half of the client: the one current session, kept in the
// secure store across runs, refreshed automatically before it runs out, and
// the calls of the auth service under /auth/v1/. Errors are those of
// backend_errors.h: AuthApiError, AuthRetryableFetchError,
// AuthSessionMissingError, and BackendTimeoutError for a call given a limit.
class BackendAuth : public QObject {
    Q_OBJECT
public:
    // The secure-store key of the session.
    static inline const QString kSessionKey = QStringLiteral("backend_auth_session");
    // How long before the expiry the automatic refresh runs, and how soon it
    // tries again after a failure that keeps the session (no answer, a 5xx,
    // a 429, a reply from something that is not the service): 10 s, then
    // twice as long each time, at most 5 minutes.
    static constexpr std::int64_t kAutoRefreshLeadSeconds = 60;
    static constexpr Milliseconds kAutoRefreshRetry{10000};
    static constexpr Milliseconds kAutoRefreshRetryMax{300000};
    // The shortest wait before an automatic refresh, however little is left
    // of the token: a service handing out tokens that are spent at once is
    // not asked again in a loop (a request refreshes such a token first anyway).
    static constexpr Milliseconds kAutoRefreshMinDelay{10000};
    // The wait before the next automatic refresh after that many failures in a row.
    static Milliseconds autoRefreshRetryDelay(int failures);

    BackendAuth(std::shared_ptr<BackendTransport> transport, std::shared_ptr<SecureKeyValueStore> store,
        std::shared_ptr<Clock> clock, std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);
    ~BackendAuth() override;

    // Reads the stored session (no request) and announces initialSession.
    QCoro::Task<> restoreSession();

    // The current session and its user, read locally.
    std::optional<BackendSession> currentSession() const { return session_; }
    std::optional<BackendUser> currentUser() const;
    // Less than 30 s left.
    bool isExpired(const BackendSession& session) const { return session.isExpiredAt(clock_->now()); }

    // The user of the current access token, asked of the service.
    QCoro::Task<BackendUser> fetchUser(std::optional<Milliseconds> timeout = std::nullopt);
    // A new session for the refresh token. Concurrent callers share one
    // request. Without a refresh token: AuthSessionMissingError. Only the
    // auth service's own JSON refusal of the token (a 4xx other than 408 and
    // 429) drops the session and announces signedOut, raising AuthApiError;
    // every other failure keeps the session and raises (mostly
    // AuthRetryableFetchError).
    QCoro::Task<AuthResponse> refreshSession(std::optional<Milliseconds> timeout = std::nullopt);
    QCoro::Task<AuthResponse> signInWithPassword(QString email, QString password);
    // Sign-up with PKCE (S256); the confirmation mail links to emailRedirectTo
    // (the service's own site address when it is empty).
    QCoro::Task<AuthResponse> signUp(QString email, QString password, QString emailRedirectTo);
    // Local sign-out: drops the session and announces signedOut at once, then
    // asks the service to revoke it; 401, 403 and 404 to that are ignored.
    QCoro::Task<> signOut();
    // Sends the recovery mail (PKCE).
    QCoro::Task<> resetPasswordForEmail(QString email);
    // Verifies an e-mailed code of type "recovery"; the client is then signed in.
    QCoro::Task<AuthResponse> verifyRecoveryCode(QString email, QString code);
    QCoro::Task<BackendUser> updatePassword(QString newPassword);
    // The provider sign-in address with a fresh S256 challenge; the client
    // keeps the verifier for exchangeCodeForSession.
    QString providerSignInUrl(const QString& provider, const QString& redirectTo);
    QCoro::Task<AuthResponse> exchangeCodeForSession(QString authCode);

    // The bearer for a request: the access token (refreshed first when it
    // counts as expired) or the public key when nobody is signed in.
    QCoro::Task<QString> bearerForRequest();

Q_SIGNALS:
    void authStateChanged(tavelin::AuthChangeEvent event);

private:
    QCoro::Task<json::value> call(QByteArray method, QString path, QByteArray query, std::optional<json::object> body,
        QString bearer, std::optional<Milliseconds> timeout = std::nullopt);
    QCoro::Task<AuthResponse> doRefresh(std::optional<Milliseconds> timeout);
    QCoro::Task<> adoptSession(BackendSession session, AuthChangeEvent event);
    QCoro::Task<> dropSession();
    QCoro::Task<> persist();
    AuthResponse readAuthReply(const json::value& reply) const;
    void scheduleAutoRefresh(std::optional<Milliseconds> delay = std::nullopt);
    QCoro::Task<> runAutoRefresh();
    QString takeVerifier();

    std::shared_ptr<BackendTransport> transport_;
    std::shared_ptr<SecureKeyValueStore> store_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Scheduler> scheduler_;
    std::optional<BackendSession> session_;
    QString codeVerifier_;
    SharedLoad<AuthResponse> refreshLoad_;
    std::unique_ptr<TimerHandle> refreshTimer_;
    int autoRefreshFailures_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin

#pragma once

#include "app/catalog/migration/migrate_guest_data.h"
#include "app/core/state_holder.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/users/guest/guest_session_use_cases.h"
#include "app/users/session/auth_use_cases.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tavelin {

// Nothing has been asked yet.
struct AuthInitial {
    bool operator==(const AuthInitial&) const = default;
};
// A sign-in, sign-up or sign-out is running.
struct AuthLoading {
    bool operator==(const AuthLoading&) const = default;
};
// Signed in; hasGuestData tells whether the guest profile still holds provider accounts.
struct AuthAuthenticated {
    AppUser user;
    bool hasGuestData = false;
    bool operator==(const AuthAuthenticated&) const = default;
};
// Signed out, or an Apple sign-in was cancelled.
struct AuthSignedOut {
    bool operator==(const AuthSignedOut&) const = default;
};
// The account exists; it must first be confirmed from the mail sent to this address.
struct AuthConfirmationPending {
    QString email;
    bool operator==(const AuthConfirmationPending&) const = default;
};
// An attempt failed; both are message keys of the error dialog.
struct AuthFailure {
    QString titleKey;
    QString messageKey;
    bool operator==(const AuthFailure&) const = default;
};

using AuthState = std::variant<AuthInitial, AuthLoading, AuthAuthenticated, AuthSignedOut, AuthConfirmationPending, AuthFailure>;

// The message key for the failure text of a sign-in; texts that are no
// known failure key (and no failure at all) give the default key.
QString authErrorMessageKey(const std::optional<QString>& failureText, const QString& defaultKey);
// What analytics may learn of a failure: a known failure key, else "other"
// (a failure's own text can quote an address or a provider's reply).
QString authResultReason(const QString& failureText);

// The state holder behind the sign-in and sign-up screens. Each request
// publishes AuthLoading and then exactly one outcome; after a sign-in it ends
// the guest session and tells whether guest data waits to be moved. It
// chooses no route: the screens read its states. A request that ends after
// the holder was closed publishes nothing and still runs to its end, also
// when the holder itself is gone by then.
class AuthController : public StateHolder<AuthState> {
    Q_OBJECT
public:
    struct UseCases {
        std::shared_ptr<SignInWithEmail> signInWithEmail;
        std::shared_ptr<SignUpWithEmail> signUpWithEmail;
        std::shared_ptr<SignInWithGoogle> signInWithGoogle;
        std::shared_ptr<SignInWithApple> signInWithApple;
        std::shared_ptr<SignOut> signOut;
        std::shared_ptr<HasGuestData> hasGuestData;
        std::shared_ptr<EndGuestSession> endGuestSession;
        std::shared_ptr<MigrateGuestData> migrateGuestData;
        std::shared_ptr<DiscardGuestData> discardGuestData;
    };

    AuthController(UseCases useCases, std::shared_ptr<AnalyticsService> analytics, QObject* parent = nullptr);

    // The screens pass the e-mail trimmed and the password as typed.
    QCoro::Task<> signInWithEmail(QString email, QString password);
    QCoro::Task<> signUp(QString email, QString password);
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signInWithApple();
    QCoro::Task<> signOut();
    // These two publish nothing.
    QCoro::Task<Result<GuestMigrationResult>> migrateGuestData();
    QCoro::Task<VoidResult> discardGuestData();

private:
    // Loading, the attempt, then its outcome: the three sign-ins.
    QCoro::Task<> signInThrough(std::function<QCoro::Task<Result<AuthResult>>()> attempt, QString method, QString defaultMessageKey,
        bool cancelIsSignedOut);
    // Shared by the three sign-ins: the outcome of one attempt.
    static QCoro::Task<> finishSignIn(QPointer<AuthController> self, UseCases useCases, std::shared_ptr<AnalyticsService> analytics,
        Result<AuthResult> result, QString method, QString defaultMessageKey, bool cancelIsSignedOut);
    // After every sign-in: end the guest session, then ask for guest data.
    static QCoro::Task<> finishSignedIn(QPointer<AuthController> self, UseCases useCases, AppUser user);
    static void publish(const QPointer<AuthController>& self, AuthState state);
    static void logAuthResult(AnalyticsService& analytics, const QString& method, bool success, const std::optional<QString>& reason);

    UseCases useCases_;
    std::shared_ptr<AnalyticsService> analytics_;
};

} // namespace tavelin

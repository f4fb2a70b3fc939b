/*
 * Runs sign-in, sign-up and sign-out as coroutines that publish a loading state, await a use case
 * and publish the outcome, with analytics events along the way. The three sign-ins differ only in
 * the attempt, the method name, the default text and the handling of a cancel; sign-up has its own
 * path but ends a signed-in success in the same way. Before its first suspension a request copies
 * what it needs from the members into its own frame, and afterwards it reaches the controller only
 * through a guarded pointer.
 */
#include "app/signin/auth_controller.h"

#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/users/session/auth_failure_keys.h"

namespace tavelin {
namespace {

// Besides being the method name in analytics, this value decides the title in finishSignIn().
const QString kEmail = QStringLiteral("email");

const QString kSignInTitle = messageKey(u"auth_error_sign_in_title");
const QString kConfirmEmailTitle = messageKey(u"title_confirm_email");
const QString kSignUpTitle = messageKey(u"auth_error_sign_up_title");

// The failure's text; none for a success.
std::optional<QString> failureTextOf(const Result<AuthResult>& result)
{
    if (result.isSuccess()) return std::nullopt;
    return result.errorMessage();
}

} // namespace

QString authErrorMessageKey(const std::optional<QString>& failureText, const QString& defaultKey)
{
    if (!failureText) return defaultKey;
    // authkeys::cancelled has no entry, so a cancelled Google sign-in ends with the Google default
    // text.
    static const QList<QPair<QString, QString>> keys{
        {authkeys::invalidCredentials, messageKey(u"auth_error_invalid_credentials")},
        {authkeys::emailNotConfirmed, messageKey(u"auth_error_email_not_confirmed")},
        {authkeys::rateLimited, messageKey(u"auth_error_rate_limited")},
        {authkeys::network, messageKey(u"auth_error_network")},
        {authkeys::emailAlreadyRegistered, messageKey(u"auth_error_email_already_registered")},
        {authkeys::weakPassword, messageKey(u"auth_error_weak_password")},
        {authkeys::invalidEmail, messageKey(u"auth_error_invalid_email")},
    };
    // Inside the loop messageKey is the second half of the pair and hides the function of that
    // name.
    for (const auto& [failureKey, messageKey] : keys) {
        if (*failureText == failureKey) return messageKey;
    }
    return defaultKey;
}

QString authResultReason(const QString& failureText)
{
    return authkeys::all().contains(failureText) ? failureText : QStringLiteral("other");
}

AuthController::AuthController(UseCases useCases, std::shared_ptr<AnalyticsService> analytics, QObject* parent)
    : StateHolder<AuthState>(AuthInitial{}, parent), useCases_(std::move(useCases)), analytics_(std::move(analytics))
{
}

void AuthController::publish(const QPointer<AuthController>& self, AuthState state)
{
    // The pointer is null once the controller has been deleted, which can happen while a request
    // waits.
    if (self) emitIfOpen<AuthState>(*self, std::move(state));
}

void AuthController::logAuthResult(AnalyticsService& analytics, const QString& method, bool success, const std::optional<QString>& reason)
{
    AnalyticsParams parameters{{QStringLiteral("method"), method}, {QStringLiteral("result"), success ? QStringLiteral("success") : QStringLiteral("failure")}};
    // A success can carry a reason too: sign-up passes email_confirmation_pending.
    if (reason) parameters.insert(QStringLiteral("reason"), *reason);
    // Not awaited, so the outcome is not held up by analytics.
    startDetached(analytics.logEvent(QStringLiteral("auth_result"), parameters));
}

// Static, with everything passed by value, so that it can go on after the controller is deleted.
QCoro::Task<> AuthController::finishSignedIn(QPointer<AuthController> self, UseCases useCases, AppUser user)
{
    // Neither step may fail the sign-in: a guest profile that cannot be read
    // only means that nothing is offered to move.
    (void)co_await useCases.endGuestSession->call();
    const Result<bool> guestData = co_await useCases.hasGuestData->call();
    // A failed lookup counts as no guest data; value() is read only after the success check.
    publish(self, AuthAuthenticated{std::move(user), guestData.isSuccess() && *guestData.value()});
}

QCoro::Task<> AuthController::finishSignIn(QPointer<AuthController> self, UseCases useCases, std::shared_ptr<AnalyticsService> analytics,
    Result<AuthResult> result, QString method, QString defaultMessageKey, bool cancelIsSignedOut)
{
    // A success that is not signed in falls through: it has no failure text, so it is logged as a
    // failure without a reason and shows the default message.
    if (result.isSuccess() && result.value()->signedIn()) {
        startDetached(analytics->logEvent(QStringLiteral("login"), {{QStringLiteral("method"), method}}));
        logAuthResult(*analytics, method, true, std::nullopt);
        auto signedIn = finishSignedIn(self, useCases, result.value()->user());
        co_await std::move(signedIn);
        co_return;
    }
    const std::optional<QString> text = failureTextOf(result);
    // A missing text never equals the key. Returning here also leaves the cancelled attempt out of
    // the auth_result events.
    if (cancelIsSignedOut && text == authkeys::cancelled) {
        // The user closed or refused the browser page: no error to show.
        publish(self, AuthSignedOut{});
        co_return;
    }
    logAuthResult(*analytics, method, false, text ? std::optional<QString>(authResultReason(*text)) : std::nullopt);
    // Only an e-mail sign-in can get the confirmation title. With authkeys::invalidCredentials,
    // for example, the title stays the sign-in one and the text becomes
    // auth_error_invalid_credentials.
    const QString title = method == kEmail && text == authkeys::emailNotConfirmed ? kConfirmEmailTitle : kSignInTitle;
    publish(self, AuthFailure{title, authErrorMessageKey(text, defaultMessageKey)});
}

QCoro::Task<> AuthController::signInThrough(std::function<QCoro::Task<Result<AuthResult>>()> attempt, QString method, QString defaultMessageKey,
    bool cancelIsSignedOut)
{
    // After the first co_await this object may be gone; the copies below keep the use cases and
    // analytics alive until the request ends.
    QPointer<AuthController> self(this);
    const UseCases useCases = useCases_;
    const std::shared_ptr<AnalyticsService> analytics = analytics_;
    // Published before the attempt begins, so that the screen is already busy when any part of it
    // runs.
    publish(self, AuthLoading{});
    // The attempt parameter lives in this coroutine's frame, so the use case and the parameters
    // its lambda captured last as long as the task.
    auto attempting = attempt();
    Result<AuthResult> result = co_await std::move(attempting);
    auto finishing = finishSignIn(self, useCases, analytics, std::move(result), method, defaultMessageKey, cancelIsSignedOut);
    co_await std::move(finishing);
}

// Not a coroutine itself: it passes on the task of signInThrough(). The lambda captures copies and
// does not touch the controller.
QCoro::Task<> AuthController::signInWithEmail(QString email, QString password)
{
    std::shared_ptr<SignInWithEmail> useCase = useCases_.signInWithEmail;
    return signInThrough([useCase, params = SignInParams{email, password}] { return useCase->call(params); }, kEmail,
        messageKey(u"auth_error_sign_in_generic"), false);
}

QCoro::Task<> AuthController::signInWithGoogle()
{
    std::shared_ptr<SignInWithGoogle> useCase = useCases_.signInWithGoogle;
    return signInThrough([useCase] { return useCase->call(); }, QStringLiteral("google"), messageKey(u"auth_error_google_generic"), false);
}

QCoro::Task<> AuthController::signInWithApple()
{
    // A closed or refused browser page is no error to show.
    std::shared_ptr<SignInWithApple> useCase = useCases_.signInWithApple;
    return signInThrough([useCase] { return useCase->call(); }, QStringLiteral("apple"), messageKey(u"auth_error_apple_generic"), true);
}

// Does not use signInThrough(), because a success has two forms here: signed in at once, or an
// account that still waits for confirmation.
QCoro::Task<> AuthController::signUp(QString email, QString password)
{
    QPointer<AuthController> self(this);
    const UseCases useCases = useCases_;
    const std::shared_ptr<AnalyticsService> analytics = analytics_;
    publish(self, AuthLoading{});
    auto signingUp = useCases.signUpWithEmail->call(SignUpParams{email, password});
    const Result<AuthResult> result = co_await std::move(signingUp);
    if (result.isSuccess() && result.value()->signedIn()) {
        startDetached(analytics->logEvent(QStringLiteral("sign_up"), {{QStringLiteral("method"), kEmail}}));
        logAuthResult(*analytics, kEmail, true, std::nullopt);
        auto signedIn = finishSignedIn(self, useCases, result.value()->user());
        co_await std::move(signedIn);
        co_return;
    }
    if (result.isSuccess() && result.value()->confirmationPending()) {
        // Logged as a success, with the reason telling it apart from a sign-up that is signed in
        // at once.
        logAuthResult(*analytics, kEmail, true, QStringLiteral("email_confirmation_pending"));
        publish(self, AuthConfirmationPending{result.value()->user().email});
        co_return;
    }
    // Also reached by a success of neither kind, which has no text and ends in the generic sign-up
    // message.
    const std::optional<QString> text = failureTextOf(result);
    logAuthResult(*analytics, kEmail, false, text ? std::optional<QString>(authResultReason(*text)) : std::nullopt);
    publish(self, AuthFailure{kSignUpTitle, authErrorMessageKey(text, messageKey(u"auth_error_sign_up_generic"))});
}

QCoro::Task<> AuthController::signOut()
{
    QPointer<AuthController> self(this);
    const UseCases useCases = useCases_;
    const std::shared_ptr<AnalyticsService> analytics = analytics_;
    publish(self, AuthLoading{});
    const VoidResult result = co_await useCases.signOut->call();
    if (result.isSuccess()) {
        startDetached(analytics->logEvent(QStringLiteral("logout")));
        publish(self, AuthSignedOut{});
        co_return;
    }
    // The failure's own text is not used: sign-out has one fixed message and logs no event when it
    // fails.
    publish(self, AuthFailure{messageKey(u"auth_error_sign_out_title"), messageKey(u"auth_error_sign_out_generic")});
}

QCoro::Task<Result<GuestMigrationResult>> AuthController::migrateGuestData()
{
    // The local pointer keeps the use case alive until its task ends, which returning the task
    // directly would not do.
    const std::shared_ptr<MigrateGuestData> migrate = useCases_.migrateGuestData;
    co_return co_await migrate->call();
}

QCoro::Task<VoidResult> AuthController::discardGuestData()
{
    // Held across the await for the same reason as in migrateGuestData().
    const std::shared_ptr<DiscardGuestData> discard = useCases_.discardGuestData;
    co_return co_await discard->call();
}

} // namespace tavelin

/*
 * Turns calls to the backend client's auth service into Result values, so that what a call raises
 * reaches the caller as a failure text or key. The status check starts from the session the client
 * holds, may accept a recent verification marker, and otherwise asks the service and falls back on
 * a refresh. In that check, time-outs and retryable fetch errors count as still signed in. The
 * session lives in the client and can change while a coroutine is suspended, so it is read again
 * where that matters. Password and deletion flows take two calls in order: one requests a code,
 * the next presents it.
 */
#include "app/users/session/backend_auth_source.h"

#include "app/core/type_name.h"
#include "app/users/session/auth_failure_keys.h"
#include "app/users/session/time_limit.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("BackendAuthSource");
const QString kDeletionFunction = QStringLiteral("account-deletion-step-up");

// "AuthRetryableFetchError": what a log line may say of an error whose text
// could quote a reply.
QString typeNameOf(const std::exception_ptr& error)
{
    // Rethrowing is the only way to look inside an exception_ptr. The pointer must not be null;
    // both callers pass one only after a catch has filled it.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Through the reference, typeid gives the class that was really thrown, not
        // std::exception, so the log stays useful without the message.
        return demangledTypeName(typeid(e));
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Leaves the error's message out on purpose of the log lines built from it: code and status are
// enough to tell refusals apart.
QString codeAndStatus(const AuthError& error) { return QStringLiteral("code=") + error.code() + QStringLiteral(", status=") + error.status(); }

// Whether the service refused the refresh token itself, as opposed to
// asking to come back later (a rate limit, a request time-out), which leaves
// the session standing. The same rule by which the client closes it.
bool rejectsRefreshToken(const AuthApiError& error)
{
    // A status that is empty or not a number becomes 0 here and so counts as no rejection. 400,
    // 401 and 403 give true; 408, 429 and 500 give false, and the session is kept.
    const int status = error.status().toInt();
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// Either sign is enough: status 429 with any code, or a code such as "over_email_send_rate_limit"
// with another status.
bool isRateLimit(const AuthError& error) { return error.status() == u"429" || error.code().contains(QStringLiteral("rate_limit")); }

} // namespace

BackendAuthSource::BackendAuthSource(std::shared_ptr<BackendClient> client, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<VerifiedSessionMarker> marker, std::shared_ptr<BrowserSignIn> browser, QString emailRedirectUrl)
    : client_(std::move(client)), logger_(std::move(logger)), marker_(std::move(marker)), browser_(std::move(browser)),
      emailRedirectUrl_(std::move(emailRedirectUrl))
{
}

// Keeps "signed out" and "could not tell" apart: the first is a success holding false, the second
// a failure. Expected service errors are settled in checkStatus and refreshSession, so only
// unexpected ones arrive in the handler here.
QCoro::Task<Result<bool>> BackendAuthSource::checkAuthStatus(bool acceptVerifiedMarker)
{
    std::optional<bool> signedIn;
    QString failure;
    try {
        signedIn = co_await checkStatus(acceptVerifiedMarker);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // An empty optional means that checkStatus raised, since it is assigned only when the check
    // returns.
    if (signedIn) co_return Result<bool>::success(*signedIn);
    logger_->logError(QStringLiteral("❌ Error checking auth status: ") + failure, kTag);
    co_return Result<bool>::failure(QStringLiteral("Failed to check auth status: ") + failure);
}

// Decides in order of cost: no session, then the marker, then the local expiry, then the service.
// When a user fetch is refused just before its 3000 ms are up and the refresh then takes its full
// 3000 ms, the two together come close to 6000 ms.
QCoro::Task<bool> BackendAuthSource::checkStatus(bool acceptVerifiedMarker)
{
    const std::optional<BackendSession> session = client_->auth().currentSession();
    // A session without a user id counts as none; the marker could not be matched to anyone.
    if (!session || session->user.id.isEmpty()) co_return false;
    // Copied before the awaits below, so the verification is recorded for the user who was
    // checked, even if the client's session changes meanwhile.
    const QString userId = session->user.id;
    if (acceptVerifiedMarker) {
        // A valid marker ends the check before the expiry test and without a request. An old,
        // unreadable or foreign marker gives false and the check goes on.
        const bool recent = co_await marker_->isValidFor(userId);
        if (recent) co_return true;
    }
    // An access token already known to be expired would only be refused, so the user fetch is
    // skipped.
    if (client_->auth().isExpired(*session)) co_return co_await refreshSession();

    // Only the service's refusal of the access token leads on to a refresh;
    // a service that cannot be asked leaves the user signed in.
    bool refused = false;
    try {
        auto fetch = client_->auth().fetchUser(kCheckLimit);
        // The limit is given to the client and also raced against here, so the wait ends after
        // 3000 ms even if the request itself goes on. Its late outcome is dropped.
        auto limited = withTimeLimit(std::move(fetch), client_->scheduler(), kCheckLimit, QStringLiteral("The user fetch"));
        (void)co_await std::move(limited);
    } catch (const AuthRetryableFetchError&) {
        co_return true;
    } catch (const AuthSessionMissingError&) {
        co_return true;
    } catch (const BackendTimeoutError&) {
        co_return true;
    } catch (const AuthApiError&) {
        // Only noted here, because C++ allows no co_await inside a catch handler; the refresh
        // follows after it.
        refused = true;
    }
    if (refused) co_return co_await refreshSession();
    // Reached only when the service answered the fetch without an error. The time-out paths return
    // earlier and write no marker, so a marker always stands for a real answer.
    auto recording = recordVerification(userId, true);
    co_await std::move(recording);
    co_return true;
}

// Three outcomes: a new session gives true and renews the marker, an unreachable or busy service
// gives true and leaves the marker alone, and a rejected token gives false after the marker and
// the session are cleared.
QCoro::Task<bool> BackendAuthSource::refreshSession()
{
    // Taken before the request, for two uses later: the user id for the marker, and the refresh
    // token that tells the old session from one begun during the wait.
    const std::optional<BackendSession> before = client_->auth().currentSession();
    bool outcome = false;
    std::optional<QString> rejectedCode;
    try {
        auto refresh = client_->auth().refreshSession(kCheckLimit);
        auto limited = withTimeLimit(std::move(refresh), client_->scheduler(), kCheckLimit, QStringLiteral("The session refresh"));
        const AuthResponse response = co_await std::move(limited);
        // A reply without a session is no error but still counts as signed out; the marker is then
        // cleared below.
        outcome = response.session.has_value();
    } catch (const AuthRetryableFetchError&) {
        co_return true;
    } catch (const BackendTimeoutError&) {
        co_return true;
    } catch (const AuthSessionMissingError&) {
        // There was nothing to refresh with, so nothing is logged or cleared.
        co_return false;
    } catch (const AuthApiError& error) {
        // For example, a 429 or a 503 returns true here with session and marker untouched, while a
        // 400 goes on to the local clean-up.
        if (!rejectsRefreshToken(error)) co_return true;
        // Kept for after the handler, where the clean-up may use co_await. The optional itself is
        // the flag, so even an empty code still counts as a rejection.
        rejectedCode = error.code();
    }
    if (rejectedCode) {
        logger_->logCritical(QStringLiteral("Refresh token rejected by server (") + *rejectedCode + QStringLiteral(") — clearing the session locally."), kTag);
        // Cleared before the session is looked at, so that the marker cannot vouch for a rejected
        // session at the next check.
        co_await marker_->clear();
        // The client closes a rejected session itself; one it still holds is
        // closed here, unless it is a newer one (a sign-in meanwhile).
        const std::optional<BackendSession> now = client_->auth().currentSession();
        if (now && before && now->refreshToken == before->refreshToken) co_await signOutLocally();
        co_return false;
    }
    if (before) {
        // Uses the user from before the refresh; without an earlier session there is no id to
        // record and the step is skipped.
        auto recording = recordVerification(before->user.id, outcome);
        co_await std::move(recording);
    }
    co_return outcome;
}

// The marker itself swallows store errors, so a failed write or removal does not change the
// verdict of the check that called this.
QCoro::Task<> BackendAuthSource::recordVerification(QString userId, bool confirmed)
{
    if (confirmed) {
        co_await marker_->write(userId);
    } else {
        co_await marker_->clear();
    }
}

QCoro::Task<Result<std::optional<AppUser>>> BackendAuthSource::getCurrentUser()
{
    using UserResult = Result<std::optional<AppUser>>;
    try {
        const std::optional<BackendUser> user = client_->currentUser();
        // No user is a success holding nothing; a failure is left for the case that reading or
        // converting the user raised.
        co_return UserResult::success(user ? std::optional<AppUser>(AppUser::fromBackendUser(*user)) : std::nullopt);
    } catch (...) {
        const QString text = describeException(std::current_exception());
        logger_->logError(QStringLiteral("❌ Error getting current user: ") + text, kTag);
        co_return UserResult::failure(QStringLiteral("Failed to get current user: ") + text);
    }
}

// A refusal by the service is mapped by mapAuthError, and anything else that is raised is reported
// as a network failure. Neither the address nor the password is put into the log text here.
QCoro::Task<Result<AuthResult>> BackendAuthSource::signInWithEmail(QString email, QString password)
{
    try {
        const AuthResponse response = co_await client_->auth().signInWithPassword(email, password);
        if (!response.user) co_return Result<AuthResult>::failure(QStringLiteral("Sign in failed: No user returned"));
        // A user without a session is not signed in, whatever the reply says.
        if (!response.session) co_return Result<AuthResult>::failure(QStringLiteral("Sign in failed: No session returned"));
        co_return Result<AuthResult>::success(AuthResult::signedInAs(AppUser::fromBackendUser(*response.user)));
    } catch (const AuthError& error) {
        logger_->logError(QStringLiteral("Email sign in failed: ") + codeAndStatus(error), kTag);
        co_return Result<AuthResult>::failure(mapAuthError(error));
    } catch (...) {
        logger_->logError(QStringLiteral("Unexpected email sign in failure: ") + describeException(std::current_exception()), kTag);
        co_return Result<AuthResult>::failure(authkeys::network);
    }
}

QCoro::Task<Result<AuthResult>> BackendAuthSource::signUpWithEmail(QString email, QString password)
{
    try {
        const AuthResponse response = co_await client_->auth().signUp(email, password, emailRedirectUrl_);
        if (!response.user) co_return Result<AuthResult>::failure(QStringLiteral("Sign up failed: No user returned"));
        const AppUser user = AppUser::fromBackendUser(*response.user);
        // Unlike in signInWithEmail, a user without a session is a valid result: the account
        // exists but its address still has to be confirmed.
        co_return Result<AuthResult>::success(response.session ? AuthResult::signedInAs(user) : AuthResult::confirmationPendingFor(user));
    } catch (const AuthError& error) {
        logger_->logError(QStringLiteral("Email sign up failed: ") + codeAndStatus(error), kTag);
        co_return Result<AuthResult>::failure(mapAuthError(error));
    } catch (...) {
        logger_->logError(QStringLiteral("Unexpected email sign up failure: ") + describeException(std::current_exception()), kTag);
        co_return Result<AuthResult>::failure(authkeys::network);
    }
}

// Hands an exception back as a value, so that each provider can translate it in its own way.
// Exactly one half of the pair is set: a result with a null pointer, or no result with the
// exception.
QCoro::Task<std::pair<std::optional<AuthResult>, std::exception_ptr>> BackendAuthSource::browserAttempt(QString provider)
{
    try {
        const AuthResponse response = co_await browser_->signInWithBrowser(provider);
        co_return std::pair<std::optional<AuthResult>, std::exception_ptr>(AuthResult::signedInAs(AppUser::fromBackendUser(*response.user)), nullptr);
    } catch (...) {
        co_return std::pair<std::optional<AuthResult>, std::exception_ptr>(std::nullopt, std::current_exception());
    }
}

QCoro::Task<Result<AuthResult>> BackendAuthSource::signInWithGoogle()
{
    auto attempt = browserAttempt(QStringLiteral("google"));
    const auto [result, thrown] = co_await std::move(attempt);
    if (result) co_return Result<AuthResult>::success(*result);
    try {
        // Thrown again only to sort it by type in the handlers below. It cannot be null here,
        // since a missing result always comes with an exception.
        std::rethrow_exception(thrown);
    } catch (const BrowserSignInStartException& error) {
        // Google failures pass readable texts on to the caller, while signInWithApple answers the
        // same errors with keys from authkeys.
        co_return Result<AuthResult>::failure(error.message());
    } catch (const LoopbackRedirectException& error) {
        logger_->logError(QStringLiteral("Google sign in was refused: ") + error.message(), kTag);
        co_return Result<AuthResult>::failure(error.message());
    } catch (const BackendTimeoutError&) {
        co_return Result<AuthResult>::failure(QStringLiteral("Sign in timed out. Please try again."));
    } catch (const AuthError& error) {
        logger_->logError(QStringLiteral("The service rejected the Google sign in code: ") + error.message(), kTag);
        co_return Result<AuthResult>::failure(QStringLiteral("Google sign in failed: ") + error.message());
    } catch (...) {
        const QString text = describeException(std::current_exception());
        logger_->logError(QStringLiteral("Unexpected error during desktop Google sign in: ") + text, kTag);
        co_return Result<AuthResult>::failure(QStringLiteral("Unexpected error during Google sign in: ") + text);
    }
}

QCoro::Task<Result<AuthResult>> BackendAuthSource::signInWithApple()
{
    auto attempt = browserAttempt(QStringLiteral("apple"));
    const auto [result, thrown] = co_await std::move(attempt);
    if (result) co_return Result<AuthResult>::success(*result);
    try {
        std::rethrow_exception(thrown);
    } catch (const LoopbackRedirectException& error) {
        // Cancelling is recognised by the message text alone, in any letter case: "User Cancelled"
        // matches. It is the user's choice, so it returns before the error is logged.
        if (error.message().toLower().contains(QStringLiteral("cancel"))) co_return Result<AuthResult>::failure(authkeys::cancelled);
        logger_->logError(QStringLiteral("Apple browser sign in refused: ") + error.message(), kTag);
        co_return Result<AuthResult>::failure(authkeys::generic);
    } catch (const BackendTimeoutError&) {
        // A browser sign-in that ran out of time is treated like one the user gave up, not as an
        // error.
        co_return Result<AuthResult>::failure(authkeys::cancelled);
    } catch (const AuthRetryableFetchError&) {
        co_return Result<AuthResult>::failure(authkeys::network);
    } catch (const AuthError& error) {
        logger_->logError(QStringLiteral("Apple browser code rejected: ") + codeAndStatus(error), kTag);
        co_return Result<AuthResult>::failure(authkeys::generic);
    } catch (const BrowserSignInStartException& error) {
        logger_->logError(QStringLiteral("Apple browser sign in could not start: ") + error.message(), kTag);
        co_return Result<AuthResult>::failure(authkeys::generic);
    } catch (...) {
        logger_->logError(QStringLiteral("Unexpected Apple browser sign in failure: ") + describeException(std::current_exception()), kTag);
        co_return Result<AuthResult>::failure(authkeys::network);
    }
}

// Never hands a failed sign-out on to its callers: refreshSession still answers false and
// resetPasswordWithCode still reports success.
QCoro::Task<> BackendAuthSource::signOutLocally()
{
    std::exception_ptr failure;
    try {
        co_await client_->auth().signOut();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logger_->logError(QStringLiteral("Sign out: server revoke failed (") + typeNameOf(failure) + u')', kTag);
}

QCoro::Task<VoidResult> BackendAuthSource::signOut()
{
    // Goes first, so that if the sign-out fails and the session stays, the next status check has
    // to ask the service instead of accepting the marker.
    co_await marker_->clear();
    std::exception_ptr failure;
    try {
        co_await client_->auth().signOut();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return VoidResult::success();
    logger_->logError(QStringLiteral("Sign out: server revoke failed (") + typeNameOf(failure) + u')', kTag);
    // The local session goes first; a revoke that fails after it (offline)
    // still leaves the user signed out here.
    if (client_->auth().currentSession()) co_return VoidResult::failure(QStringLiteral("Sign out failed: ") + describeException(failure));
    co_return VoidResult::success();
}

QCoro::Task<VoidResult> BackendAuthSource::sendPasswordResetCode(QString email)
{
    try {
        co_await client_->auth().resetPasswordForEmail(email);
    } catch (const AuthRetryableFetchError&) {
        // Never reached the service: no mail went out, so the code step would wait in vain.
        co_return VoidResult::failure(authkeys::network);
    } catch (const AuthError& error) {
        // The one refusal that is shown, because the user has to wait before asking again.
        if (isRateLimit(error)) co_return VoidResult::failure(authkeys::rateLimited);
        // Any other refusal looks like success, so that nobody can learn
        // which addresses have an account.
        logger_->logError(QStringLiteral("resetPasswordForEmail failed: ") + codeAndStatus(error), kTag);
        co_return VoidResult::success();
    } catch (...) {
        logger_->logError(QStringLiteral("Unexpected resetPasswordForEmail failure: ") + describeException(std::current_exception()), kTag);
        co_return VoidResult::failure(authkeys::network);
    }
    co_return VoidResult::success();
}

// Makes the same request as sendPasswordResetCode but reports refusals through mapAuthError
// instead of passing them off as success.
QCoro::Task<VoidResult> BackendAuthSource::sendPasswordChangeCode(QString email)
{
    try {
        co_await client_->auth().resetPasswordForEmail(email);
    } catch (const AuthRetryableFetchError&) {
        co_return VoidResult::failure(authkeys::network);
    } catch (const AuthError& error) {
        logger_->logError(QStringLiteral("Password change code failed: ") + codeAndStatus(error), kTag);
        co_return VoidResult::failure(mapAuthError(error));
    } catch (...) {
        logger_->logError(QStringLiteral("Unexpected password change code failure: ") + describeException(std::current_exception()), kTag);
        co_return VoidResult::failure(authkeys::network);
    }
    co_return VoidResult::success();
}

QCoro::Task<VoidResult> BackendAuthSource::resetPasswordWithCode(QString code, QString email, QString newPassword)
{
    try {
        // The code signs the client in with a recovery session, which may set the password.
        co_await client_->auth().verifyRecoveryCode(email, code);
        co_await client_->auth().updatePassword(newPassword);
    } catch (const AuthError& error) {
        // Both calls share this handler, so the code of the error decides which step is meant:
        // "otp_expired" belongs to the mailed code.
        if (error.code() == u"otp_expired") co_return VoidResult::failure(authkeys::invalidResetCode);
        // The new password equals the old one, so the wanted state is already there. The handler
        // then ends without returning, and the flow goes on to the sign-out and success.
        if (error.code() != u"same_password") {
            logger_->logError(QStringLiteral("resetPassword failed: ") + codeAndStatus(error), kTag);
            co_return VoidResult::failure(mapAuthError(error));
        }
    } catch (...) {
        logger_->logError(QStringLiteral("Unexpected resetPassword failure: ") + describeException(std::current_exception()), kTag);
        co_return VoidResult::failure(authkeys::network);
    }
    // The user signs in again with the new password.
    co_await signOutLocally();
    co_return VoidResult::success();
}

// Verifies and changes in two separate try blocks, so that each step reports its own kind of
// failure. Unlike resetPasswordWithCode, it does not sign out at the end.
QCoro::Task<VoidResult> BackendAuthSource::updatePassword(QString code, QString email, QString newPassword)
{
    try {
        co_await client_->auth().verifyRecoveryCode(email, code);
    } catch (const AuthError& error) {
        if (error.code() == u"otp_expired") co_return VoidResult::failure(authkeys::invalidResetCode);
        logger_->logError(QStringLiteral("updatePassword verify failed: ") + codeAndStatus(error), kTag);
        co_return VoidResult::failure(mapAuthError(error));
    } catch (...) {
        co_return VoidResult::failure(authkeys::network);
    }
    try {
        co_await client_->auth().updatePassword(newPassword);
    } catch (const AuthError& error) {
        // An unchanged password counts as done, as it does in the reset flow.
        if (error.code() == u"same_password") co_return VoidResult::success();
        logger_->logError(QStringLiteral("updatePassword failed: ") + codeAndStatus(error), kTag);
        co_return VoidResult::failure(QStringLiteral("Failed to update password: ") + error.message());
    } catch (...) {
        co_return VoidResult::failure(QStringLiteral("Unexpected error updating password: ") + describeException(std::current_exception()));
    }
    co_return VoidResult::success();
}

QCoro::Task<VoidResult> BackendAuthSource::requestAccountDeletionCode()
{
    json::object body;
    body["operation"] = "request";
    try {
        auto requesting = client_->invokeFunction(kDeletionFunction, body);
        co_await std::move(requesting);
    } catch (const FunctionError& error) {
        // Status 0 is reported as a network failure; real HTTP statuses start at 100.
        if (error.status() == 0) co_return VoidResult::failure(authkeys::network);
        co_return VoidResult::failure(error.status() == 429 ? authkeys::rateLimited : authkeys::generic);
    } catch (...) {
        logger_->logError(QStringLiteral("Account deletion code request failed: ") + describeException(std::current_exception()), kTag);
        co_return VoidResult::failure(authkeys::generic);
    }
    co_return VoidResult::success();
}

// Trades the code for a proof and passes only the proof to the delete call. Deletion is not
// attempted unless the first step returned a proof.
QCoro::Task<VoidResult> BackendAuthSource::deleteOwnAccount(QString code)
{
    json::object body;
    body["operation"] = "verify";
    body["code"] = toJsonString(code);
    QString proof;
    try {
        auto verifying = client_->invokeFunction(kDeletionFunction, body);
        const json::value reply = co_await std::move(verifying);
        // Checks for an object first, because get_object and get_string require the matching kind.
        // A reply of another shape, or one without "proof", gives a null pointer or a non-string
        // and ends in the generic failure.
        const json::value* value = reply.is_object() ? reply.get_object().if_contains("proof") : nullptr;
        if (!value || !value->is_string()) co_return VoidResult::failure(authkeys::generic);
        proof = fromJsonString(value->get_string());
    } catch (const FunctionError& error) {
        switch (error.status()) {
        case 0: co_return VoidResult::failure(authkeys::network);
        // A refusal of the code itself, shown with the same key as a wrong password reset code.
        // Like 0 and 429 it is expected and not logged.
        case 403: co_return VoidResult::failure(authkeys::invalidResetCode);
        case 429: co_return VoidResult::failure(authkeys::rateLimited);
        default:
            logger_->logError(QStringLiteral("Account deletion step-up failed: status=") + QString::number(error.status()), kTag);
            co_return VoidResult::failure(authkeys::generic);
        }
    } catch (...) {
        logger_->logError(QStringLiteral("Unexpected account deletion step-up failure: ") + describeException(std::current_exception()), kTag);
        co_return VoidResult::failure(authkeys::network);
    }
    try {
        // The proof goes along as a named parameter, so the key must match the parameter name of
        // the database function.
        json::object params;
        params["p_step_up_proof"] = toJsonString(proof);
        auto deleting = client_->rpc(QStringLiteral("delete_own_account"), params);
        co_await std::move(deleting);
    } catch (const PostgrestError& error) {
        logger_->logError(QStringLiteral("delete_own_account failed: ") + error.code() + QStringLiteral(", ") + error.message(), kTag);
        co_return VoidResult::failure(authkeys::generic);
    } catch (...) {
        logger_->logError(QStringLiteral("Unexpected delete_own_account failure: ") + describeException(std::current_exception()), kTag);
        co_return VoidResult::failure(authkeys::network);
    }
    co_return VoidResult::success();
}

} // namespace tavelin

#include "platform/backend/backend_auth.h"

#include "app/core/app_logger.h"
#include "platform/backend/backend_errors.h"
#include "platform/backend/pkce.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("BackendAuth");

// The service's error reply: {"code": 400, "error_code": "...", "msg": "..."};
// older replies use "error" and "error_description". A reply without one of
// these is not the auth service talking (a captive portal's page, a proxy's
// refusal) and refuses nothing: it is retryable, whatever its status.
[[noreturn]] void raiseAuthError(const HttpResponse& response)
{
    QString message;
    QString code;
    bool fromAuthService = false;
    if (const auto body = errorBodyObject(response)) {
        code = jsonTextMember(*body, "error_code");
        if (code.isEmpty()) code = jsonTextMember(*body, "error");
        for (const char* key : {"msg", "message", "error_description", "error"}) {
            message = jsonTextMember(*body, key);
            if (!message.isEmpty()) break;
        }
        fromAuthService = !code.isEmpty() || !jsonTextMember(*body, "msg").isEmpty() || !jsonTextMember(*body, "error_description").isEmpty();
    }
    const QString status = QString::number(response.status);
    if (!fromAuthService) {
        throw AuthRetryableFetchError(QStringLiteral("Unexpected reply from the auth service (") + httpStatusSummary(response.status) + u')', status, QString());
    }
    if (message.isEmpty()) message = httpStatusSummary(response.status);
    // A service that cannot answer right now has not refused anything: the
    // session must survive it.
    if (response.status >= 500) throw AuthRetryableFetchError(message, status, code);
    throw AuthApiError(message, status, code);
}

// Whether the auth service's error to a refresh rejects the refresh token
// itself (so that the session is over), rather than asking to wait.
bool rejectsRefreshToken(const AuthApiError& error)
{
    const int status = error.status().toInt();
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

json::object emailBody(const QString& email)
{
    json::object body;
    body["email"] = toJsonString(email);
    return body;
}

} // namespace

BackendAuth::BackendAuth(std::shared_ptr<BackendTransport> transport, std::shared_ptr<SecureKeyValueStore> store,
    std::shared_ptr<Clock> clock, std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), transport_(std::move(transport)), store_(std::move(store)), clock_(std::move(clock)),
      scheduler_(std::move(scheduler))
{
}

BackendAuth::~BackendAuth() { *alive_ = false; }

std::optional<BackendUser> BackendAuth::currentUser() const
{
    return session_ ? std::optional<BackendUser>(session_->user) : std::nullopt;
}

QCoro::Task<json::value> BackendAuth::call(QByteArray method, QString path, QByteArray query, std::optional<json::object> body,
    QString bearer, std::optional<Milliseconds> timeout)
{
    BackendRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.encodedQuery = std::move(query);
    if (body) request.body = serializeJson(*body);
    request.timeout = timeout;
    HttpResponse response;
    try {
        response = co_await transport_->send(std::move(request), std::move(bearer));
    } catch (const HttpError& error) {
        throw AuthRetryableFetchError(error.text(), QStringLiteral("0"), QString());
    }
    if (response.status < 200 || response.status >= 300) raiseAuthError(response);
    if (response.body.trimmed().isEmpty()) co_return json::value();
    try {
        co_return parseJson(response.body);
    } catch (const AppError&) {
        // A page where JSON was due: something in the way, not the service.
        throw AuthRetryableFetchError(QStringLiteral("Unexpected reply from the auth service (") + httpStatusSummary(response.status)
                + QStringLiteral(", not JSON)"),
            QString::number(response.status), QStringLiteral("unexpected_reply"));
    }
}

AuthResponse BackendAuth::readAuthReply(const json::value& reply) const
{
    AuthResponse result;
    if (!reply.is_object()) return result;
    const json::object& object = reply.get_object();
    result.session = BackendSession::fromTokenReply(object, clock_->now());
    if (result.session) {
        result.user = result.session->user;
    } else if (const auto* user = object.if_contains("user"); user && user->is_object()) {
        result.user = BackendUser::fromJson(user->get_object());
    } else if (object.contains("id")) {
        // A sign-up waiting for its confirmation answers with the bare user.
        result.user = BackendUser::fromJson(object);
    }
    return result;
}

QCoro::Task<> BackendAuth::persist()
{
    try {
        if (session_) {
            co_await store_->write(kSessionKey, fromJsonString(json::serialize(session_->toJson())));
        } else {
            co_await store_->remove(kSessionKey);
        }
    } catch (const SecureStoreError& error) {
        // The session still holds for this run; the next start will ask the user to sign in again.
        AppLogger().logError(QStringLiteral("Session could not be stored: ") + error.text(), kTag);
    }
}

QCoro::Task<> BackendAuth::adoptSession(BackendSession session, AuthChangeEvent event)
{
    session_ = std::move(session);
    autoRefreshFailures_ = 0;
    scheduleAutoRefresh();
    co_await persist();
    Q_EMIT authStateChanged(event);
}

QCoro::Task<> BackendAuth::dropSession()
{
    session_.reset();
    refreshTimer_.reset();
    // The stored session goes before anyone is told: whoever follows the
    // sign-out (the sign-in page, a quit) finds it gone from the keychain,
    // and a run that ends right after it starts signed out.
    co_await persist();
    Q_EMIT authStateChanged(AuthChangeEvent::signedOut);
}

QCoro::Task<> BackendAuth::restoreSession()
{
    std::optional<QString> stored;
    try {
        stored = co_await store_->read(kSessionKey);
    } catch (const SecureStoreError& error) {
        AppLogger().logError(QStringLiteral("Stored session could not be read: ") + error.text(), kTag);
    }
    if (stored && !stored->isEmpty()) {
        try {
            const json::value value = parseJson(stored->toUtf8());
            if (value.is_object()) session_ = BackendSession::fromTokenReply(value.get_object(), clock_->now());
        } catch (const AppError& error) {
            AppLogger().logError(QStringLiteral("Stored session is unreadable and was dropped: ") + error.text(), kTag);
        }
        if (!session_) co_await persist();
    }
    if (session_) scheduleAutoRefresh();
    Q_EMIT authStateChanged(AuthChangeEvent::initialSession);
}

QCoro::Task<BackendUser> BackendAuth::fetchUser(std::optional<Milliseconds> timeout)
{
    if (!session_) throw AuthSessionMissingError();
    const json::value reply = co_await call("GET", QStringLiteral("/auth/v1/user"), {}, std::nullopt, session_->accessToken, timeout);
    if (!reply.is_object()) throw AuthApiError(QStringLiteral("No user in the reply"), QStringLiteral("200"), QStringLiteral("unexpected_reply"));
    co_return BackendUser::fromJson(reply.get_object());
}

QCoro::Task<AuthResponse> BackendAuth::refreshSession(std::optional<Milliseconds> timeout)
{
    return refreshLoad_.run([this, timeout] { return doRefresh(timeout); });
}

QCoro::Task<AuthResponse> BackendAuth::doRefresh(std::optional<Milliseconds> timeout)
{
    if (!session_ || session_->refreshToken.isEmpty()) throw AuthSessionMissingError();
    const QString refreshToken = session_->refreshToken;
    json::object body;
    body["refresh_token"] = toJsonString(refreshToken);
    json::value reply;
    std::exception_ptr rejected;
    try {
        reply = co_await call("POST", QStringLiteral("/auth/v1/token"), "grant_type=refresh_token", body, transport_->config().publicKey, timeout);
    } catch (const AuthApiError& error) {
        // Only the auth service's own refusal of the token ends the session;
        // "too many requests" and the like only ask to come back later.
        if (!rejectsRefreshToken(error)) throw;
        rejected = std::current_exception();
    }
    if (rejected) {
        // Rejected: this session cannot come back. Keep a session that was
        // replaced meanwhile (a sign-in during the request).
        if (session_ && session_->refreshToken == refreshToken) co_await dropSession();
        std::rethrow_exception(rejected);
    }
    AuthResponse result = readAuthReply(reply);
    // The service always answers a refresh with a session; a success without
    // one came from something else, and the session stays.
    if (!result.session) {
        throw AuthRetryableFetchError(QStringLiteral("The refresh reply holds no session"), QStringLiteral("200"), QStringLiteral("unexpected_reply"));
    }
    co_await adoptSession(*result.session, AuthChangeEvent::tokenRefreshed);
    co_return result;
}

QCoro::Task<AuthResponse> BackendAuth::signInWithPassword(QString email, QString password)
{
    json::object body = emailBody(email);
    body["password"] = toJsonString(password);
    const json::value reply = co_await call("POST", QStringLiteral("/auth/v1/token"), "grant_type=password", body, transport_->config().publicKey);
    AuthResponse result = readAuthReply(reply);
    if (result.session) co_await adoptSession(*result.session, AuthChangeEvent::signedIn);
    co_return result;
}

QCoro::Task<AuthResponse> BackendAuth::signUp(QString email, QString password, QString emailRedirectTo)
{
    codeVerifier_ = generateCodeVerifier();
    json::object body = emailBody(email);
    body["password"] = toJsonString(password);
    body["data"] = json::object();
    body["code_challenge"] = toJsonString(codeChallengeS256(codeVerifier_));
    body["code_challenge_method"] = "s256";
    // Without an address of its own the service links to its site address.
    const QByteArray query = emailRedirectTo.isEmpty() ? QByteArray() : "redirect_to=" + encodeQueryValue(emailRedirectTo);
    const json::value reply = co_await call("POST", QStringLiteral("/auth/v1/signup"), query, body, transport_->config().publicKey);
    AuthResponse result = readAuthReply(reply);
    if (result.session) co_await adoptSession(*result.session, AuthChangeEvent::signedIn);
    co_return result;
}

QCoro::Task<> BackendAuth::signOut()
{
    const std::optional<BackendSession> previous = session_;
    co_await dropSession();
    if (!previous) co_return;
    try {
        co_await call("POST", QStringLiteral("/auth/v1/logout"), "scope=local", std::nullopt, previous->accessToken);
    } catch (const AuthError& error) {
        // Already revoked, expired or unknown: nothing is left to revoke.
        const QString status = error.status();
        if (status != u"401" && status != u"403" && status != u"404") throw;
    }
}

QCoro::Task<> BackendAuth::resetPasswordForEmail(QString email)
{
    codeVerifier_ = generateCodeVerifier();
    json::object body = emailBody(email);
    body["code_challenge"] = toJsonString(codeChallengeS256(codeVerifier_));
    body["code_challenge_method"] = "s256";
    co_await call("POST", QStringLiteral("/auth/v1/recover"), {}, body, transport_->config().publicKey);
}

QCoro::Task<AuthResponse> BackendAuth::verifyRecoveryCode(QString email, QString code)
{
    json::object body;
    body["type"] = "recovery";
    body["email"] = toJsonString(email);
    body["token"] = toJsonString(code);
    const json::value reply = co_await call("POST", QStringLiteral("/auth/v1/verify"), {}, body, transport_->config().publicKey);
    AuthResponse result = readAuthReply(reply);
    if (result.session) co_await adoptSession(*result.session, AuthChangeEvent::passwordRecovery);
    co_return result;
}

QCoro::Task<BackendUser> BackendAuth::updatePassword(QString newPassword)
{
    if (!session_) throw AuthSessionMissingError();
    const QString bearer = co_await bearerForRequest();
    if (!session_) throw AuthSessionMissingError();
    json::object body;
    body["password"] = toJsonString(newPassword);
    const json::value reply = co_await call("PUT", QStringLiteral("/auth/v1/user"), {}, body, bearer);
    if (!reply.is_object()) throw AuthApiError(QStringLiteral("No user in the reply"), QStringLiteral("200"), QStringLiteral("unexpected_reply"));
    BackendUser user = BackendUser::fromJson(reply.get_object());
    if (session_ && session_->user.id == user.id) {
        BackendSession updated = *session_;
        updated.user = user;
        co_await adoptSession(std::move(updated), AuthChangeEvent::userUpdated);
    }
    co_return user;
}

QString BackendAuth::providerSignInUrl(const QString& provider, const QString& redirectTo)
{
    codeVerifier_ = generateCodeVerifier();
    const QByteArray query = "provider=" + encodeQueryValue(provider) + "&redirect_to=" + encodeQueryValue(redirectTo)
        + "&code_challenge=" + encodeQueryValue(codeChallengeS256(codeVerifier_)) + "&code_challenge_method=s256";
    return transport_->urlFor(QStringLiteral("/auth/v1/authorize"), query).toString(QUrl::FullyEncoded);
}

QString BackendAuth::takeVerifier()
{
    QString verifier = std::move(codeVerifier_);
    codeVerifier_.clear();
    return verifier;
}

QCoro::Task<AuthResponse> BackendAuth::exchangeCodeForSession(QString authCode)
{
    const QString verifier = takeVerifier();
    if (verifier.isEmpty()) {
        throw AuthApiError(QStringLiteral("No code verifier is kept for this sign-in"), QStringLiteral("400"), QStringLiteral("pkce_verifier_missing"));
    }
    json::object body;
    body["auth_code"] = toJsonString(authCode);
    body["code_verifier"] = toJsonString(verifier);
    const json::value reply = co_await call("POST", QStringLiteral("/auth/v1/token"), "grant_type=pkce", body, transport_->config().publicKey);
    AuthResponse result = readAuthReply(reply);
    if (result.session) co_await adoptSession(*result.session, AuthChangeEvent::signedIn);
    co_return result;
}

QCoro::Task<QString> BackendAuth::bearerForRequest()
{
    if (session_ && isExpired(*session_) && !session_->refreshToken.isEmpty()) {
        co_await refreshSession();
    }
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return,
    // which would empty the session's token.
    const QString bearer = session_ ? session_->accessToken : transport_->config().publicKey;
    co_return bearer;
}

void BackendAuth::scheduleAutoRefresh(std::optional<Milliseconds> delay)
{
    refreshTimer_.reset();
    if (!session_ || session_->refreshToken.isEmpty()) return;
    if (!delay) {
        const std::int64_t leftMicros = session_->expiresAt.microsecondsSince(clock_->now()) - kAutoRefreshLeadSeconds * 1000000;
        delay = Milliseconds(std::max<std::int64_t>(kAutoRefreshMinDelay.count(), leftMicros / 1000));
    }
    std::weak_ptr<bool> alive = alive_;
    refreshTimer_ = scheduler_->singleShot(*delay, [this, alive] {
        if (alive.expired()) return;
        runAutoRefresh();
    });
}

QCoro::Task<> BackendAuth::runAutoRefresh()
{
    std::weak_ptr<bool> alive = alive_;
    QString failure;
    try {
        co_await refreshSession();
        co_return;
    } catch (const AuthSessionMissingError&) {
        // Signed out meanwhile: nothing to refresh.
        co_return;
    } catch (const std::exception& error) {
        failure = describeException(error);
    }
    if (alive.expired()) co_return;
    if (!session_) {
        AppLogger().logError(QStringLiteral("Automatic token refresh was rejected, the session is closed: ") + failure, kTag);
        co_return;
    }
    // Anything short of a rejection keeps the session; the next attempt
    // waits longer each time, so a portal or a busy service is not pressed.
    const Milliseconds wait = autoRefreshRetryDelay(autoRefreshFailures_++);
    AppLogger().logError(QStringLiteral("Automatic token refresh failed, trying again in ") + QString::number(wait.count() / 1000)
            + QStringLiteral(" s: ") + failure,
        kTag);
    scheduleAutoRefresh(wait);
}

Milliseconds BackendAuth::autoRefreshRetryDelay(int failures)
{
    std::int64_t delay = kAutoRefreshRetry.count();
    for (int i = 0; i < failures && delay < kAutoRefreshRetryMax.count(); ++i) delay *= 2;
    return Milliseconds(std::min<std::int64_t>(delay, kAutoRefreshRetryMax.count()));
}

} // namespace tavelin

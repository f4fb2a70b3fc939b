/*
 * Plays the sign-in service of the backend: accounts, sessions, tokens, password recovery and
 * sign-in through a provider, all held in memory. A request enters through the router, which picks
 * an endpoint by path and method; the endpoints that sign a user in end in the same session reply,
 * which signs an access token and stores a refresh token. A session entry links the two: revoking
 * it refuses its access tokens before they expire and stops its refresh tokens. Recovery and
 * provider sign-in take two requests, the first leaving a code that the second spends.
 */
#include "tests/support/backend_standin/backend_standin.h"

#include "platform/backend/pkce.h"
#include "tests/support/backend_standin/standin_wire.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>

namespace tavelin::testing {
namespace {

// SHA-256 over the salt followed by the UTF-8 password. A comparison holds only with the salt
// stored beside the hash, so callers pass the user's own.
QByteArray hashPassword(const QByteArray& salt, const QString& password)
{
    return QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256);
}

// Fills whole 32-bit words, so count must be a multiple of 4: 16 bytes are 4 words and 24 bytes
// are 6. A remainder would stay uninitialized.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / 4);
    return bytes;
}

// 24 bytes become 32 base64url characters without padding, which can stand in a query unescaped;
// authorize() relies on that for its code.
QString randomToken() { return QString::fromLatin1(randomBytes(24).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)); }

// The scheme is matched with its exact case and one space, 7 characters in all. A missing header
// or another scheme gives an empty string, which callerOf() takes as no token.
QString bearerOf(const RecordedRequest& request)
{
    const QByteArray header = request.header("Authorization");
    return header.startsWith("Bearer ") ? QString::fromUtf8(header.mid(7)) : QString();
}

ScriptedResponse redirect(const QString& location)
{
    ScriptedResponse response = ScriptedResponse::statusOnly(302);
    response.withHeader("Location", location.toUtf8());
    return response;
}

} // namespace

// Does not look for an account that already has the address; signUp() and authorize() do so before
// they call it.
QString BackendStandin::createUser(const QString& email, const QString& password, bool confirmed, json::object metadata, const QString& provider)
{
    User user;
    user.id = newId();
    user.email = email;
    user.salt = randomBytes(16);
    // An empty hash marks an account without a password, which the password grant refuses. The
    // salt is drawn all the same, because userEndpoint() hashes with it when a password is set
    // later.
    user.passwordHash = password.isEmpty() ? QByteArray() : hashPassword(user.salt, password);
    user.confirmed = confirmed;
    user.metadata = std::move(metadata);
    user.provider = provider;
    user.createdAt = now().toIso8601();
    // Copied out first, since the user is moved into the map and the id is needed both as key and
    // as result.
    const QString id = user.id;
    users_.emplace(id, std::move(user));
    return id;
}

QString BackendStandin::addUser(const QString& email, const QString& password, bool confirmed, json::object metadata)
{
    return createUser(email, password, confirmed, std::move(metadata), QStringLiteral("email"));
}

// Ignores case, so Ann@x and ann@x are the same account. Null when no account matches.
BackendStandin::User* BackendStandin::findUserByEmail(const QString& email)
{
    for (auto& [id, user] : users_) {
        if (user.email.compare(email, Qt::CaseInsensitive) == 0) return &user;
    }
    return nullptr;
}

BackendStandin::User* BackendStandin::findUserById(const QString& id)
{
    auto it = users_.find(id);
    return it == users_.end() ? nullptr : &it->second;
}

std::optional<QString> BackendStandin::userIdFor(const QString& email) const
{
    for (const auto& [id, user] : users_) {
        if (user.email.compare(email, Qt::CaseInsensitive) == 0) return id;
    }
    return std::nullopt;
}

void BackendStandin::confirmUser(const QString& email)
{
    if (User* user = findUserByEmail(email)) user->confirmed = true;
}

// Looks under the lower-cased address, the form recover() stores. Neither the expiry nor the
// number of wrong guesses is considered, so a code returned here may still be refused by verify().
std::optional<QString> BackendStandin::recoveryCodeFor(const QString& email) const
{
    auto it = recoveryCodes_.find(email.toLower());
    return it == recoveryCodes_.end() ? std::nullopt : std::optional<QString>(it->second.value);
}

// An account without an e-mail stands for a user who cancels at the provider: authorize() then
// sends back access_denied.
void BackendStandin::setProviderAccount(const QString& provider, std::optional<QString> email, json::object metadata)
{
    providerAccounts_[provider] = {std::move(email), std::move(metadata)};
}

// Sessions are marked and not erased, because the refresh grant looks them up with at(), which
// throws for a missing entry.
void BackendStandin::revokeSessionsOf(const QString& userId)
{
    for (auto& [id, session] : sessions_) {
        if (session.userId == userId) session.revoked = true;
    }
}

std::optional<QString> BackendStandin::emailOf(const QString& userId) const
{
    auto it = users_.find(userId);
    return it == users_.end() ? std::nullopt : std::optional<QString>(it->second.email);
}

// The mail is stored before the listener runs, so a listener that reads the outbox finds it there.
void BackendStandin::sendMail(StandinMail mail)
{
    outbox_.append(mail);
    if (mailListener_) mailListener_(outbox_.last());
}

// Counts sessions that are not revoked; one whose access token has expired still counts, as it can
// be refreshed.
int BackendStandin::activeSessionCount() const
{
    int count = 0;
    for (const auto& [id, session] : sessions_) count += session.revoked ? 0 : 1;
    return count;
}

json::object BackendStandin::userJson(const User& user) const
{
    json::object identity;
    identity["id"] = toJsonString(user.id);
    identity["user_id"] = toJsonString(user.id);
    identity["provider"] = toJsonString(user.provider);
    json::object object;
    object["id"] = toJsonString(user.id);
    object["aud"] = "authenticated";
    object["role"] = "authenticated";
    object["email"] = toJsonString(user.email);
    // The creation time serves as the confirmation time; null tells the client that the address is
    // still unconfirmed.
    object["email_confirmed_at"] = user.confirmed ? json::value(toJsonString(user.createdAt)) : json::value();
    object["user_metadata"] = user.metadata;
    json::object app;
    app["provider"] = toJsonString(user.provider);
    app["providers"] = json::array{toJsonString(user.provider)};
    object["app_metadata"] = std::move(app);
    json::array identities{std::move(identity)};
    // A password set on an account of a provider adds the e-mail sign-in.
    if (user.provider != u"email" && !user.passwordHash.isEmpty()) {
        json::object email;
        email["id"] = toJsonString(user.id);
        email["user_id"] = toJsonString(user.id);
        email["provider"] = "email";
        identities.push_back(std::move(email));
    }
    object["identities"] = std::move(identities);
    object["created_at"] = toJsonString(user.createdAt);
    return object;
}

// Starts a session, or goes on with existingSession when one is given, and answers with a new pair
// of tokens. The userId must name an existing user, since the result of the lookup is dereferenced
// unchecked.
ScriptedResponse BackendStandin::sessionReply(const QString& userId, const std::optional<QString>& existingSession)
{
    const User* user = findUserById(userId);
    const QString sessionId = existingSession.value_or(newId());
    // The session is stored before a refresh token refers to it, which the refresh grant needs in
    // order to find it.
    if (!existingSession) sessions_[sessionId] = Session{userId};
    const QString refresh = randomToken();
    refreshTokens_[refresh] = RefreshToken{sessionId};
    // Token times are whole seconds, so the fraction is cut: at 1700000000.9 s the token is issued
    // at 1700000000 and, with a lifetime of 3600 s, expires at 1700003600.
    const std::int64_t issuedAt = now().microsecondsSinceEpoch() / 1000000;
    const std::int64_t expiresAt = issuedAt + tokenLifetime_.count();
    json::object claims;
    claims["sub"] = toJsonString(userId);
    claims["email"] = toJsonString(user->email);
    claims["role"] = "authenticated";
    claims["aud"] = "authenticated";
    claims["session_id"] = toJsonString(sessionId);
    claims["iat"] = issuedAt;
    claims["exp"] = expiresAt;
    json::object reply;
    reply["access_token"] = toJsonString(jwt_.sign(claims));
    reply["token_type"] = "bearer";
    reply["expires_in"] = tokenLifetime_.count();
    reply["expires_at"] = expiresAt;
    // Overrides what the reply says about expiry: unset keeps the computed value, a JSON null
    // removes the member, and any other value replaces it. The token is already signed by now, so
    // its own exp claim stays as computed and can differ from the reply.
    for (const auto& [key, stated] : {std::pair{"expires_in", &replyExpiresIn_}, std::pair{"expires_at", &replyExpiresAt_}}) {
        if (!*stated) continue;
        if (stated->value().is_null()) {
            reply.erase(key);
        } else {
            reply[key] = stated->value();
        }
    }
    reply["refresh_token"] = toJsonString(refresh);
    reply["user"] = userJson(*user);
    return jsonReply(reply);
}

// Has three outcomes: a refusal to send back, a user id, or neither for an anonymous caller.
// Callers must look at the refusal first, because a refused caller also has no user id.
// authStyleErrors selects the error format of the sign-in endpoints over that of the REST ones.
BackendStandin::Caller BackendStandin::callerOf(const RecordedRequest& request, bool authStyleErrors) const
{
    const auto refuse = [&](int status, const QString& code, const QString& message) {
        return Caller{std::nullopt, authStyleErrors ? authErrorReply(status, code, message) : restErrorReply(status, code, message)};
    };
    const QString token = bearerOf(request);
    // The public key may be sent as a bearer token although it names no user, so it must be
    // recognised before the JWT check, which would have to accept it as a signed token.
    if (token.isEmpty() || token == publicKey_) return Caller{};
    const auto claims = jwt_.verify(token);
    if (!claims) return refuse(403, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT: unable to parse or verify signature"));
    const auto* exp = claims->if_contains("exp");
    // The claim is in seconds and the clock in microseconds. A token with exp 1700003600 is
    // refused from exactly that second on, and one without an integer exp counts as expired.
    if (!exp || !exp->is_int64() || exp->get_int64() * 1000000 <= now().microsecondsSinceEpoch()) {
        return refuse(authStyleErrors ? 403 : 401, authStyleErrors ? QStringLiteral("bad_jwt") : QStringLiteral("PGRST303"),
            QStringLiteral("JWT expired"));
    }
    // A valid signature is not enough: the session must still be there and not revoked, so a
    // logout takes effect before the token expires.
    const auto session = sessions_.find(jsonTextMember(*claims, "session_id"));
    if (session == sessions_.end() || session->second.revoked) {
        return refuse(403, QStringLiteral("session_not_found"), QStringLiteral("Session from session_id claim in JWT does not exist"));
    }
    return Caller{jsonTextMember(*claims, "sub"), std::nullopt};
}

ScriptedResponse BackendStandin::routeAuth(const RecordedRequest& request, const QByteArray& path)
{
    if (path == "health") return jsonReply(json::object{{"name", "tavelin-standin"}, {"version", "1"}});
    if (path == "signup" && request.method == "POST") return signUp(request);
    if (path == "token" && request.method == "POST") return token(request);
    // Not tied to a method here, because userEndpoint() tells GET from PUT and answers 405 to
    // others. For the remaining endpoints a wrong method falls through to the 404.
    if (path == "user") return userEndpoint(request);
    if (path == "logout" && request.method == "POST") return logout(request);
    if (path == "recover" && request.method == "POST") return recover(request);
    if (path == "verify" && request.method == "POST") return verify(request);
    if (path == "authorize" && request.method == "GET") return authorize(request);
    return authErrorReply(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

ScriptedResponse BackendStandin::signUp(const RecordedRequest& request)
{
    const auto body = bodyObject(request);
    if (!body) return authErrorReply(400, QStringLiteral("validation_failed"), QStringLiteral("Invalid body"));
    const QString email = jsonTextMember(*body, "email");
    const QString password = jsonTextMember(*body, "password");
    if (!email.contains(u'@')) return authErrorReply(400, QStringLiteral("email_address_invalid"), QStringLiteral("Unable to validate email address: invalid format"));
    if (password.size() < 6) return authErrorReply(422, QStringLiteral("weak_password"), QStringLiteral("Password should be at least 6 characters."));
    // Kept once the address and password have passed their checks, even if the sign-up is then
    // refused because the user exists.
    lastSignUpRedirect_ = request.queryValue(QStringLiteral("redirect_to"));
    User* existing = findUserByEmail(email);
    if (existing && existing->confirmed) return authErrorReply(422, QStringLiteral("user_already_exists"), QStringLiteral("User already registered"));
    // A repeated sign-up for an unconfirmed address takes up the existing account, so that no
    // second one appears under the same address.
    const QString id = existing ? existing->id : createUser(email, password, autoConfirm_, {}, QStringLiteral("email"));
    const User& user = *findUserById(id);
    // A confirmed account is signed in at once; otherwise the reply is the bare user without
    // tokens, and the client has to wait for the confirmation.
    if (user.confirmed) return sessionReply(id);
    json::object reply = userJson(user);
    reply["confirmation_sent_at"] = toJsonString(now().toIso8601());
    return jsonReply(reply);
}

// Exchanges one of three things for a session: a password, a refresh token or a provider's
// authorization code. The body is checked before the grant type, so an unreadable body gives
// validation_failed for an unknown grant too.
ScriptedResponse BackendStandin::token(const RecordedRequest& request)
{
    const auto grant = request.queryValue(QStringLiteral("grant_type")).value_or(QString());
    const auto body = bodyObject(request);
    if (!body) return authErrorReply(400, QStringLiteral("validation_failed"), QStringLiteral("Invalid body"));
    if (grant == u"password") {
        User* user = findUserByEmail(jsonTextMember(*body, "email"));
        // An unknown address, an account without a password and a wrong password give the same
        // answer. Whether the address is confirmed is checked afterwards, so it is told only to
        // someone who has the password.
        if (!user || user->passwordHash.isEmpty() || user->passwordHash != hashPassword(user->salt, jsonTextMember(*body, "password"))) {
            return authErrorReply(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"));
        }
        if (!user->confirmed) return authErrorReply(400, QStringLiteral("email_not_confirmed"), QStringLiteral("Email not confirmed"));
        return sessionReply(user->id);
    }
    if (grant == u"refresh_token") {
        auto it = refreshTokens_.find(jsonTextMember(*body, "refresh_token"));
        // The order matters: the token must exist before its entry is read, and at() counts on the
        // session having been stored along with the token.
        const bool usable = it != refreshTokens_.end() && !it->second.used && !sessions_.at(it->second.sessionId).revoked;
        if (!usable) return authErrorReply(400, QStringLiteral("refresh_token_not_found"), QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
        // Refresh tokens rotate: each works once, and the session goes on with the new one.
        it->second.used = true;
        // Copied out because sessionReply() adds to refreshTokens_, the map this iterator points
        // into.
        const QString sessionId = it->second.sessionId;
        return sessionReply(sessions_.at(sessionId).userId, sessionId);
    }
    if (grant == u"pkce") {
        auto it = pkceGrants_.find(jsonTextMember(*body, "auth_code"));
        if (it == pkceGrants_.end()) return authErrorReply(404, QStringLiteral("flow_state_not_found"), QStringLiteral("invalid flow state, no valid flow state found"));
        const PkceGrant grantInfo = it->second;
        // The code is spent before the verifier is checked, so a wrong verifier uses it up as well
        // and the client must go through authorize() again. The grant was copied above because the
        // erase ends the iterator.
        pkceGrants_.erase(it);
        if (codeChallengeS256(jsonTextMember(*body, "code_verifier")) != grantInfo.challenge) {
            return authErrorReply(400, QStringLiteral("bad_code_verifier"), QStringLiteral("code challenge does not match previously saved code verifier"));
        }
        return sessionReply(grantInfo.userId);
    }
    return authErrorReply(400, QStringLiteral("unsupported_grant_type"), QStringLiteral("Unsupported grant type"));
}

ScriptedResponse BackendStandin::userEndpoint(const RecordedRequest& request)
{
    const Caller caller = callerOf(request, true);
    if (caller.refusal) return *caller.refusal;
    // Reached by a caller without a token or with the public key, neither of which names a user.
    if (!caller.userId) return authErrorReply(401, QStringLiteral("no_authorization"), QStringLiteral("This endpoint requires a Bearer token"));
    User* user = findUserById(*caller.userId);
    if (!user) return authErrorReply(404, QStringLiteral("user_not_found"), QStringLiteral("User from sub claim in JWT does not exist"));
    if (request.method == "PUT") {
        const auto body = bodyObject(request);
        if (!body) return authErrorReply(400, QStringLiteral("validation_failed"), QStringLiteral("Invalid body"));
        // The password is checked before anything is stored, so a refused one leaves the metadata
        // of the same request unapplied.
        if (body->contains("password")) {
            const QString password = jsonTextMember(*body, "password");
            if (password.size() < 6) return authErrorReply(422, QStringLiteral("weak_password"), QStringLiteral("Password should be at least 6 characters."));
            // Both hashes use the user's salt, so equal passwords give equal hashes. An account
            // without a password has nothing to compare and skips this.
            if (!user->passwordHash.isEmpty() && hashPassword(user->salt, password) == user->passwordHash) {
                return authErrorReply(422, QStringLiteral("same_password"), QStringLiteral("New password should be different from the old password."));
            }
            user->passwordHash = hashPassword(user->salt, password);
        }
        // Merged key by key: metadata {a: 1, b: 2} with data {b: 3} becomes {a: 1, b: 3}.
        if (const auto* data = body->if_contains("data"); data && data->is_object()) {
            for (const auto& entry : data->get_object()) user->metadata[entry.key()] = entry.value();
        }
    } else if (request.method != "GET") {
        return authErrorReply(405, QStringLiteral("method_not_allowed"), QStringLiteral("Method not allowed"));
    }
    return jsonReply(userJson(*user));
}

// Checks the signature but not the expiry, so an expired token can still end its session. It does
// not go through callerOf(), which would refuse such a token.
ScriptedResponse BackendStandin::logout(const RecordedRequest& request)
{
    const QString tokenText = bearerOf(request);
    const auto claims = jwt_.verify(tokenText);
    if (!claims) return authErrorReply(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"));
    auto session = sessions_.find(jsonTextMember(*claims, "session_id"));
    if (session == sessions_.end() || session->second.revoked) return authErrorReply(404, QStringLiteral("session_not_found"), QStringLiteral("Session not found"));
    // The global scope ends all sessions of the user; another scope or none ends just the one
    // named in the token.
    if (request.queryValue(QStringLiteral("scope")) == u"global") {
        revokeSessionsOf(session->second.userId);
    } else {
        session->second.revoked = true;
    }
    return ScriptedResponse::statusOnly(204);
}

ScriptedResponse BackendStandin::recover(const RecordedRequest& request)
{
    const auto body = bodyObject(request);
    if (!body) return authErrorReply(400, QStringLiteral("validation_failed"), QStringLiteral("Invalid body"));
    const QString email = jsonTextMember(*body, "email");
    // Unknown addresses get the same answer, so the reply tells nobody which addresses have accounts.
    if (!findUserByEmail(email)) return jsonReply(json::object());
    // Keyed by the lower-cased address, so spellings that differ in case share one limit. The
    // first request creates an empty list.
    QList<Instant>& sent = recoveryMails_[email.toLower()];
    const Instant hourAgo = now().addSeconds(-3600);
    // Drops the mails that are an hour old or more: one sent at 10:00:00 still counts at 10:59:59
    // and no longer at 11:00:00.
    sent.removeIf([&hourAgo](const Instant& at) { return !hourAgo.isBefore(at); });
    // Tested before a new code is made, so a refused request leaves the previous code in place.
    if (sent.size() >= kRecoveryMailsPerHour) {
        return authErrorReply(429, QStringLiteral("over_email_send_rate_limit"), QStringLiteral("Email rate limit exceeded"));
    }
    sent.append(now());
    const QString code = QString::number(100000 + QRandomGenerator::system()->bounded(900000));
    // Replaces an earlier code for the address, which stops working, and starts a new count of
    // wrong guesses.
    recoveryCodes_[email.toLower()] = Code{code, now().addSeconds(3600)};
    sendMail(StandinMail{email, QStringLiteral("Reset your password"), code, now()});
    return jsonReply(json::object());
}

ScriptedResponse BackendStandin::verify(const RecordedRequest& request)
{
    const auto body = bodyObject(request);
    if (!body || jsonTextMember(*body, "type") != u"recovery") return authErrorReply(400, QStringLiteral("validation_failed"), QStringLiteral("Unsupported verification type"));
    const QString email = jsonTextMember(*body, "email").toLower();
    auto it = recoveryCodes_.find(email);
    // Tested before the code itself, so once the guesses are used up the right code is refused
    // too, until recover() issues another.
    if (it != recoveryCodes_.end() && it->second.wrongGuesses >= kRecoveryCodeGuesses) {
        return authErrorReply(429, QStringLiteral("over_request_rate_limit"), QStringLiteral("Request rate limit reached"));
    }
    const bool valid = it != recoveryCodes_.end() && it->second.value == jsonTextMember(*body, "token") && now().isBefore(it->second.expiresAt);
    if (!valid) {
        // An expired code counts as a wrong guess as well; without a pending code there is nothing
        // to count against.
        if (it != recoveryCodes_.end()) it->second.wrongGuesses += 1;
        return authErrorReply(403, QStringLiteral("otp_expired"), QStringLiteral("Token has expired or is invalid"));
    }
    recoveryCodes_.erase(it);
    // Relies on the account still being there: recover() stores codes for known addresses only.
    // The lower-cased address finds it because the search ignores case.
    return sessionReply(findUserByEmail(email)->id);
}

// Stands for the provider's page and its user at once: it decides the outcome straight away from
// the account set for the provider and redirects with either a code or an error.
ScriptedResponse BackendStandin::authorize(const RecordedRequest& request)
{
    const QString provider = request.queryValue(QStringLiteral("provider")).value_or(QString());
    const QString redirectTo = request.queryValue(QStringLiteral("redirect_to")).value_or(QString());
    const QString challenge = request.queryValue(QStringLiteral("code_challenge")).value_or(QString());
    // Answered directly and not by redirect, since without these values there is nowhere to send
    // the browser or nothing to check the verifier against.
    if (redirectTo.isEmpty() || challenge.isEmpty() || request.queryValue(QStringLiteral("code_challenge_method")) != u"s256") {
        return authErrorReply(400, QStringLiteral("validation_failed"), QStringLiteral("PKCE with S256 and a redirect address are required"));
    }
    // The browser goes back to the redirect address with its own query kept
    // (a client's state travels there) and the outcome added to it.
    QUrl target(redirectTo);
    // With the query state=abc, the outcome code=xyz gives state=abc&code=xyz; with no query it
    // gives just code=xyz. The outcome must arrive already percent-encoded, as the query is set in
    // strict mode.
    const auto back = [&target](const QString& outcome) {
        const QString query = target.query(QUrl::FullyEncoded);
        target.setQuery(query.isEmpty() ? outcome : query + u'&' + outcome, QUrl::StrictMode);
        return redirect(target.toString(QUrl::FullyEncoded));
    };
    auto account = providerAccounts_.find(provider);
    if (account == providerAccounts_.end() || !account->second.first) {
        return back(QStringLiteral("error=access_denied&error_description=") + QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("User cancelled"))));
    }
    const QString email = *account->second.first;
    User* user = findUserByEmail(email);
    // An existing account with the address is signed in whatever provider it was created with. A
    // new one is confirmed from the start and has no password.
    const QString userId = user ? user->id : createUser(email, QString(), true, account->second.second, provider);
    const QString code = randomToken();
    // The challenge is kept with the code so that the pkce grant of token() can match it with the
    // hash of the client's verifier.
    pkceGrants_[code] = PkceGrant{userId, challenge};
    return back(QStringLiteral("code=") + code);
}

} // namespace tavelin::testing

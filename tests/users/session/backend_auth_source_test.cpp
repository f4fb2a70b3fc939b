#include "app/users/session/auth_failure_keys.h"
#include "tests/users/session_fixture.h"

namespace tavelin {
namespace {

using testing::runTask;
using testing::ScriptedResponse;

class BackendAuthSourceTest : public testing::SessionFixture {
protected:
    Result<bool> check(bool acceptVerifiedMarker = true) { return runTask(source->checkAuthStatus(acceptVerifiedMarker)); }
    // Counts the requests since the last clearRequests.
    int userFetches() const { return standin.requestsTo("/auth/v1/user").size(); }
    // The token path serves password sign-ins as well as refreshes, so the requests must be
    // cleared after signIn before this count means refreshes alone.
    int refreshes() const { return standin.requestsTo("/auth/v1/token").size(); }
};

TEST_F(BackendAuthSourceTest, ARecentConfirmationOfTheSameUserAnswersWithoutTheNetwork)
{
    EXPECT_EQ(check(), Result<bool>::success(false)) << "no session";
    // With no session there is nothing to confirm, so the answer comes without a request.
    EXPECT_TRUE(standin.requests().isEmpty());

    signIn();
    // The clock stands still unless a test advances it, so this moment is also the one a renewed
    // marker must carry.
    const Instant now = clock->now();
    // A marker spares the request when it is accepted, names the same user, and is less than 12
    // hours old. The first row is 43200 - 60 = 43140 seconds old and still counts; at exactly
    // 43200 seconds it no longer does. A time in the future is not taken as recent either.
    const struct {
        const char* name;
        QString user;
        Instant confirmedAt;
        bool accept;
        bool asksTheService;
    } cases[] = {
        {"11 h 59 min ago", userId, now.addSeconds(-(12 * 3600 - 60)), true, false},
        {"exactly 12 h ago", userId, now.addSeconds(-12 * 3600), true, true},
        {"another user", QStringLiteral("someone-else"), now, true, true},
        {"a time in the future", userId, now.addSeconds(60), true, true},
        {"marker not accepted", userId, now, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded anew for each row, because a row that asks the service overwrites the marker.
        seedMarker(c.user, c.confirmedAt);
        standin.clearRequests();
        EXPECT_EQ(check(c.accept), Result<bool>::success(true));
        EXPECT_EQ(userFetches(), c.asksTheService ? 1 : 0);
        if (c.asksTheService) {
            // The marker is the user id, a bar and the time in milliseconds, so after the row for
            // another user it must name the signed-in one again.
            EXPECT_EQ(markerValue(), userId + u'|' + QString::number(now.millisecondsSinceEpoch())) << "a confirmation renews the marker";
        }
    }
}

TEST_F(BackendAuthSourceTest, AServiceThatCannotBeAskedLeavesTheUserSignedIn)
{
    signIn();
    // Three ways to get no usable answer: no connection, a page with status 200 that is not JSON,
    // and an error from the service. A good status code is thus not enough to count as an answer.
    const struct {
        const char* name;
        std::function<void()> setUp;
    } cases[] = {
        {"offline", [&] { standin.setFailure(testing::StandinFailure::unreachable); }},
        {"a captive portal's page", [&] { standin.scriptReply("/auth/v1/user", ScriptedResponse::html("<html>Accept the terms</html>", 200)); }},
        {"a service error", [&] { standin.setFailure(testing::StandinFailure::serverError); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        // The marker is refused so that the request is really made; otherwise a recent
        // confirmation could give the same true.
        EXPECT_EQ(check(false), Result<bool>::success(true));
        EXPECT_TRUE(client->auth().currentSession());
        standin.setFailure(testing::StandinFailure::none);
        standin.scriptReply("/auth/v1/user", std::nullopt);
    }

    // A service that does not answer: the check gives up after 3 s.
    standin.setFailure(testing::StandinFailure::stall, "/auth/v1/user");
    // A check that runs out of time gives the same answer as one without a connection: true, with
    // the session kept.
    EXPECT_EQ(runPast(source->checkAuthStatus(false), "/auth/v1/user", BackendAuthSource::kCheckLimit), Result<bool>::success(true));
    EXPECT_TRUE(client->auth().currentSession());
}

TEST_F(BackendAuthSourceTest, ARefusedAccessTokenIsRefreshedAndARejectedRefreshSignsOut)
{
    signIn();
    // The access token is refused, the refresh token still works.
    standin.scriptReply("/auth/v1/user", ScriptedResponse::json(R"({"code":403,"error_code":"bad_jwt","msg":"invalid JWT"})", 403));
    const QString before = client->auth().currentSession()->refreshToken;
    standin.clearRequests();
    EXPECT_EQ(check(false), Result<bool>::success(true));
    EXPECT_EQ(refreshes(), 1);
    // The refresh replaced the refresh token too, so the old one must not be kept for later use.
    EXPECT_NE(client->auth().currentSession()->refreshToken, before);
    // A successful refresh counts as a confirmation and leaves a marker behind.
    EXPECT_TRUE(markerValue().has_value());

    // Now the service ends the session: both tokens are refused.
    standin.scriptReply("/auth/v1/user", std::nullopt);
    standin.revokeSessionsOf(userId);
    // Drops the events of the sign-in and the refresh, so the list below can be compared as a
    // whole: exactly one signedOut.
    events.clear();
    EXPECT_EQ(check(false), Result<bool>::success(false));
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::signedOut});
    EXPECT_FALSE(markerValue().has_value());
    const QStringList critical = log.linesContaining(QStringLiteral("Refresh token rejected by server (refresh_token_not_found) — clearing the session locally."));
    // An assertion, not an expectation, because the next line reads the first element and would
    // fail on an empty list.
    ASSERT_EQ(critical.size(), 1);
    EXPECT_TRUE(critical[0].startsWith(QStringLiteral("[critical]"))) << critical[0].toStdString();
    EXPECT_EQ(log.reporter().errors.size(), 1) << "a critical line is also a non-fatal report";
}

TEST_F(BackendAuthSourceTest, AnExpiredSessionIsRefreshedAndOnlyTheServicesRefusalEndsIt)
{
    signIn();
    standin.clearRequests();
    // Moves the clock 3571 seconds on. For a session of one hour that leaves 29 seconds, and the
    // check already refreshes it instead of using it to the last second.
    clock->advance(std::chrono::seconds(3600 - 29));
    EXPECT_EQ(check(false), Result<bool>::success(true));
    EXPECT_EQ(refreshes(), 1);
    // The refresh settles the question by itself, with no user fetch after it.
    EXPECT_EQ(userFetches(), 0);

    const struct {
        const char* name;
        ScriptedResponse reply;
    } keeps[] = {
        {"rate limited", ScriptedResponse::json(R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})", 429)},
        {"portal page", ScriptedResponse::html("<html>Log in to the network</html>", 200)},
    };
    for (const auto& c : keeps) {
        SCOPED_TRACE(c.name);
        // Another hour makes sure that the session is due for a refresh in each row. A refusal for
        // too many requests, or a page in place of JSON, says nothing about the refresh token, so
        // the session stays.
        clock->advance(std::chrono::seconds(3600));
        standin.scriptReply("/auth/v1/token", c.reply);
        EXPECT_EQ(check(false), Result<bool>::success(true));
        EXPECT_TRUE(client->auth().currentSession());
        standin.scriptReply("/auth/v1/token", std::nullopt);
    }

    // The refresh does not answer: 3 s, and the user stays signed in.
    standin.setFailure(testing::StandinFailure::stall, "/auth/v1/token");
    standin.clearRequests();
    EXPECT_EQ(runPast(source->checkAuthStatus(false), "/auth/v1/token", BackendAuthSource::kCheckLimit), Result<bool>::success(true));
    EXPECT_TRUE(client->auth().currentSession());
}

// What a broken stored session does at the next start: a token that is no
// JWT is refused, its refresh token too, and the session ends cleanly.
TEST_F(BackendAuthSourceTest, AStoredSessionWithTokensThatAreNoTokensEndsSignedOut)
{
    // The expiry is in seconds, hence the division of microseconds by 1000000, and lies an hour
    // ahead. By its date the session looks valid, so it is the service that has to refuse its
    // tokens.
    json::object stored{{"access_token", "not-a-jwt"}, {"token_type", "bearer"}, {"refresh_token", "nope"},
        {"expires_at", clock->now().microsecondsSinceEpoch() / 1000000 + 3600}, {"user", json::object{{"id", toJsonString(userId)}}}};
    store->seed(BackendAuth::kSessionKey, fromJsonString(json::serialize(stored)));
    // The stored session must be seeded before the new client restores it. The source is rebuilt
    // as well, since the earlier one was made for the previous client.
    client = makeClient();
    // The empty deleter makes this a view that does not own: the client stays with the fixture's
    // own pointer and must outlive this one, and a normal deleter would destroy it twice.
    sharedClient = std::shared_ptr<BackendClient>(client.get(), [](BackendClient*) {});
    source = makeSource();
    runTask(client->auth().restoreSession());
    // Restoring takes the stored tokens as they are; that they are no good comes out at the check.
    ASSERT_TRUE(client->auth().currentSession());

    EXPECT_EQ(check(), Result<bool>::success(false));
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_FALSE(store->values().contains(BackendAuth::kSessionKey));
    // Tokens must not reach the log, even when they are malformed. The second one is looked for
    // with its quotes, the way it would stand in a piece of JSON.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("not-a-jwt")) || line.contains(QStringLiteral("\"nope\""))) << line.toStdString();
    }
}

TEST_F(BackendAuthSourceTest, SignInAndSignUpGiveTheirResultsOrTheirFailureKeys)
{
    // Adds a user whose address is not confirmed, for the row that must fail with
    // emailNotConfirmed although the password is right.
    standin.addUser(QStringLiteral("new@example.com"), kPassword, false);
    const struct {
        const char* name;
        std::function<QCoro::Task<Result<AuthResult>>()> call;
        // Left empty where the service needs no preparation; the loop tests it first, because
        // calling an empty std::function throws.
        std::function<void()> setUp;
        QString failure; // empty: success
        // Read for successful rows only. It separates a sign-up that still waits for its
        // confirmation from one that ends with a session.
        bool signedIn;
    } cases[] = {
        {"right password", [&] { return source->signInWithEmail(kEmail, kPassword); }, {}, {}, true},
        {"wrong password", [&] { return source->signInWithEmail(kEmail, QStringLiteral("wrong")); }, {}, authkeys::invalidCredentials, false},
        {"unconfirmed address", [&] { return source->signInWithEmail(QStringLiteral("new@example.com"), kPassword); }, {}, authkeys::emailNotConfirmed,
            false},
        {"rate limited", [&] { return source->signInWithEmail(kEmail, kPassword); },
            [&] { standin.scriptReply("/auth/v1/token", ScriptedResponse::json(R"({"code":429,"msg":"Too many requests"})", 429)); },
            authkeys::rateLimited, false},
        {"a reply without a user", [&] { return source->signInWithEmail(kEmail, kPassword); },
            [&] { standin.scriptReply("/auth/v1/token", ScriptedResponse::json("{}", 200)); }, QStringLiteral("Sign in failed: No user returned"), false},
        {"a page in place of JSON", [&] { return source->signInWithEmail(kEmail, kPassword); },
            [&] { standin.scriptReply("/auth/v1/token", ScriptedResponse::html("<html>Wi-Fi</html>", 200)); }, authkeys::network, false},
        {"offline", [&] { return source->signInWithEmail(kEmail, kPassword); }, [&] { standin.setFailure(testing::StandinFailure::unreachable); },
            authkeys::network, false},
        {"sign-up waiting for its confirmation", [&] { return source->signUpWithEmail(QStringLiteral("bo@example.com"), kPassword); }, {}, {}, false},
        {"sign-up of a taken address", [&] { return source->signUpWithEmail(kEmail, kPassword); }, {}, authkeys::emailAlreadyRegistered, false},
        {"sign-up with a weak password", [&] { return source->signUpWithEmail(QStringLiteral("cy@example.com"), QStringLiteral("12345")); }, {},
            authkeys::weakPassword, false},
        {"sign-up of no address", [&] { return source->signUpWithEmail(QStringLiteral("cy.example.com"), kPassword); }, {}, authkeys::invalidEmail,
            false},
        {"sign-up with a reply without a user", [&] { return source->signUpWithEmail(QStringLiteral("dee@example.com"), kPassword); },
            [&] { standin.scriptReply("/auth/v1/signup", ScriptedResponse::json("[]", 200)); }, QStringLiteral("Sign up failed: No user returned"),
            false},
        {"sign-up confirmed at once", [&] { return source->signUpWithEmail(QStringLiteral("eve@example.com"), kPassword); },
            [&] { standin.setAutoConfirmSignUps(true); }, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setUp) c.setUp();
        const Result<AuthResult> result = runTask(c.call());
        if (c.failure.isEmpty()) {
            ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
            EXPECT_EQ(result.value()->signedIn(), c.signedIn);
            // A successful result is in exactly one of two states, signed in or waiting for
            // confirmation, and the client must hold a session in the first and none in the
            // second.
            EXPECT_EQ(result.value()->confirmationPending(), !c.signedIn);
            EXPECT_EQ(client->auth().currentSession().has_value(), c.signedIn);
        } else {
            EXPECT_EQ(result.errorMessage(), c.failure);
        }
        // Puts the service and the client back for the next row. Automatic confirmation is not
        // switched off again, so the row that sets it has to stay last.
        standin.setFailure(testing::StandinFailure::none);
        standin.scriptReply("/auth/v1/token", std::nullopt);
        standin.scriptReply("/auth/v1/signup", std::nullopt);
        if (client->auth().currentSession()) runTask(client->auth().signOut());
    }
    EXPECT_EQ(standin.lastSignUpRedirect(), kConfirmUrl);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Email sign in failed: code=invalid_credentials, status=400")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Email sign up failed: code=user_already_exists, status=422")).size(), 1);
    // The password must not show up in a log line, whichever way the attempts ended.
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
}

TEST_F(BackendAuthSourceTest, SignOutDropsTheSessionAndTheMarkerAlsoWhenTheServiceIsAway)
{
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        signIn();
        seedMarker(userId, clock->now());
        // Cut off after the sign-in, which needs the service itself.
        if (offline) standin.setFailure(testing::StandinFailure::unreachable);
        // Not reaching the service still counts as success: the user asked to be signed out here,
        // and the local session and marker are gone.
        EXPECT_TRUE(runTask(source->signOut()).isSuccess());
        EXPECT_FALSE(client->auth().currentSession());
        EXPECT_FALSE(markerValue());
        standin.setFailure(testing::StandinFailure::none);
    }
    EXPECT_EQ(log.linesContaining(QStringLiteral("Sign out: server revoke failed (AuthRetryableFetchError)")).size(), 1);
    // Two rounds open two sessions. The online one is revoked, so the one left is that of the
    // offline round.
    EXPECT_EQ(standin.activeSessionCount(), 1) << "the offline sign-out could not revoke its session";
}

TEST_F(BackendAuthSourceTest, ARecoveryMailRevealsNoAddressButReportsLimitsAndNoConnection)
{
    // An unknown address gives the same success as a known one, so the result does not tell
    // whether an account exists. The check below shows that no code was made for it.
    EXPECT_TRUE(runTask(source->sendPasswordResetCode(QStringLiteral("nobody@example.com"))).isSuccess());
    EXPECT_FALSE(standin.recoveryCodeFor(QStringLiteral("nobody@example.com")));
    EXPECT_TRUE(runTask(source->sendPasswordResetCode(kEmail)).isSuccess());
    EXPECT_TRUE(standin.recoveryCodeFor(kEmail));

    const struct {
        const char* name;
        // Without a value no reply is scripted, which also clears the one set by the row before.
        std::optional<ScriptedResponse> reply;
        bool offline;
        QString failure;
    } cases[] = {
        {"rate limited", ScriptedResponse::json(R"({"code":429,"msg":"For security purposes, you can only request this after 60 seconds."})", 429),
            false, authkeys::rateLimited},
        {"send rate limit code", ScriptedResponse::json(R"({"code":400,"error_code":"over_email_send_rate_limit","msg":"Email rate limit exceeded"})", 400),
            false, authkeys::rateLimited},
        {"another refusal", ScriptedResponse::json(R"({"code":422,"error_code":"validation_failed","msg":"Unable to validate email address"})", 422),
            false, QString()},
        {"offline", std::nullopt, true, authkeys::network},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin.scriptReply("/auth/v1/recover", c.reply);
        if (c.offline) standin.setFailure(testing::StandinFailure::unreachable);
        // An empty message means success. Limits and a lost connection are reported because the
        // user can act on them, whatever the address; another refusal by the service is hidden
        // from the caller and appears in the log alone.
        EXPECT_EQ(runTask(source->sendPasswordResetCode(kEmail)).errorMessage(), c.failure);
        standin.setFailure(testing::StandinFailure::none);
    }
    EXPECT_EQ(log.linesContaining(QStringLiteral("resetPasswordForEmail failed: code=validation_failed, status=422")).size(), 1);
}

TEST_F(BackendAuthSourceTest, AResetByCodeSetsThePasswordAndSignsOut)
{
    runTask(source->sendPasswordResetCode(kEmail));
    EXPECT_EQ(runTask(source->resetPasswordWithCode(QStringLiteral("000000"), kEmail, QStringLiteral("new secret 1"))).errorMessage(),
        authkeys::invalidResetCode);

    const QString newPassword = QStringLiteral("new secret 1");
    ASSERT_TRUE(runTask(source->resetPasswordWithCode(*standin.recoveryCodeFor(kEmail), kEmail, newPassword)).isSuccess());
    EXPECT_FALSE(client->auth().currentSession()) << "the user signs in again with the new password";
    EXPECT_EQ(events.last(), AuthChangeEvent::signedOut);
    // Signing in with the new password proves that the service took it, which the success of the
    // reset alone would not show.
    EXPECT_TRUE(runTask(source->signInWithEmail(kEmail, newPassword)).isSuccess());
    runTask(client->auth().signOut());

    // The same password again counts as done, and still signs out.
    runTask(source->sendPasswordResetCode(kEmail));
    EXPECT_TRUE(runTask(source->resetPasswordWithCode(*standin.recoveryCodeFor(kEmail), kEmail, newPassword)).isSuccess());
    EXPECT_FALSE(client->auth().currentSession());

    // A fresh code again, so that the refusal below is about the password and not about the code.
    runTask(source->sendPasswordResetCode(kEmail));
    EXPECT_EQ(runTask(source->resetPasswordWithCode(*standin.recoveryCodeFor(kEmail), kEmail, QStringLiteral("short"))).errorMessage(),
        authkeys::weakPassword);
}

TEST_F(BackendAuthSourceTest, AChangeByCodeKeepsTheUserSignedIn)
{
    signIn();
    // The reset mail serves here as well: its code is accepted for a change of password while
    // signed in.
    runTask(source->sendPasswordResetCode(kEmail));
    EXPECT_EQ(runTask(source->updatePassword(QStringLiteral("111111"), kEmail, QStringLiteral("changed 22"))).errorMessage(), authkeys::invalidResetCode);
    EXPECT_TRUE(runTask(source->updatePassword(*standin.recoveryCodeFor(kEmail), kEmail, QStringLiteral("changed 22"))).isSuccess());
    EXPECT_TRUE(client->auth().currentSession());
    // The last event is an update of the user and not a sign-out, in contrast to the reset by
    // code.
    EXPECT_EQ(events.last(), AuthChangeEvent::userUpdated);

    runTask(source->sendPasswordResetCode(kEmail));
    EXPECT_TRUE(runTask(source->updatePassword(*standin.recoveryCodeFor(kEmail), kEmail, QStringLiteral("changed 22"))).isSuccess())
        << "the same password counts as done";
    runTask(source->sendPasswordResetCode(kEmail));
    // A weak password comes back here as a message with this prefix, whereas the reset gives the
    // weakPassword key. Callers cannot treat the two flows alike.
    EXPECT_TRUE(runTask(source->updatePassword(*standin.recoveryCodeFor(kEmail), kEmail, QStringLiteral("tiny")))
                    .errorMessage()
                    .startsWith(QStringLiteral("Failed to update password: ")));

    standin.setFailure(testing::StandinFailure::unreachable);
    EXPECT_EQ(runTask(source->updatePassword(QStringLiteral("123456"), kEmail, QStringLiteral("whatever 1"))).errorMessage(), authkeys::network);
}

// A mailed code is good for an hour, and too many wrong ones void it, the
// right one included, until a new code is mailed.
TEST_F(BackendAuthSourceTest, ARecoveryCodeExpiresAndTooManyWrongOnesVoidIt)
{
    signIn();
    // Returns the error message, which is empty when the change succeeded.
    const auto change = [this](const QString& code) { return runTask(source->updatePassword(code, kEmail, QStringLiteral("changed 22"))).errorMessage(); };
    ASSERT_TRUE(runTask(source->sendPasswordChangeCode(kEmail)).isSuccess());
    const QString code = *standin.recoveryCodeFor(kEmail);
    const QString wrong = code == u"111111" ? QStringLiteral("222222") : QStringLiteral("111111");
    // Uses up exactly the permitted number of wrong guesses. Each still reports an invalid code;
    // the limit shows at the next attempt, even with the right code.
    for (int guess = 0; guess < testing::BackendStandin::kRecoveryCodeGuesses; ++guess) EXPECT_EQ(change(wrong), authkeys::invalidResetCode);
    EXPECT_EQ(change(code), authkeys::rateLimited);

    ASSERT_TRUE(runTask(source->sendPasswordChangeCode(kEmail)).isSuccess());
    // Exactly one hour is already too late: a code is good for less than that, not up to and
    // including it.
    clock->advance(std::chrono::hours(1));
    EXPECT_EQ(change(*standin.recoveryCodeFor(kEmail)), authkeys::invalidResetCode) << "an expired code";

    ASSERT_TRUE(runTask(source->sendPasswordChangeCode(kEmail)).isSuccess());
    // A new code lifts the block left by the wrong guesses, and the change goes through.
    EXPECT_EQ(change(*standin.recoveryCodeFor(kEmail)), QString());
    EXPECT_TRUE(runTask(source->signInWithEmail(kEmail, QStringLiteral("changed 22"))).isSuccess());
}

TEST_F(BackendAuthSourceTest, TheCurrentUserIsReadFromTheSessionWithoutARequest)
{
    EXPECT_EQ(runTask(source->getCurrentUser()), Result<std::optional<AppUser>>::success(std::nullopt));
    signIn();
    // Forgets the requests of the sign-in, so the empty list at the end proves that the user came
    // from the session held locally.
    standin.clearRequests();
    const auto user = runTask(source->getCurrentUser());
    ASSERT_TRUE(user.isSuccess());
    EXPECT_EQ(user.value()->value().id, userId);
    EXPECT_TRUE(user.value()->value().hasPassword);
    EXPECT_TRUE(standin.requests().isEmpty());
}

} // namespace
} // namespace tavelin

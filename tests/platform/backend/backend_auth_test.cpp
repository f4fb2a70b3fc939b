/*
 * Runs the auth client against a local test service and checks what callers, listeners, the secure
 * store and the service each see. A session comes from a service reply, is kept in the client and
 * the store, and is read back by a new client through restoreSession. The fixture's events list
 * gathers announcements, so tests clear it before the step they judge. Failure modes and scripted
 * replies stay on the service until taken back, which loops do before the next round. Expiry,
 * time-outs and retries are reached by moving the clock or scheduler by hand.
 */
#include "tests/support/backend_fixture.h"

#include "platform/backend/pkce.h"
#include "tests/support/recording_crash_reporter.h"

#include <QUrlQuery>

namespace tavelin {
namespace {

using testing::runTask;

// Adds nothing of its own; it gives these tests a suite name, while client, store, service, clock
// and scheduler come from BackendFixture.
class BackendAuthTest : public BackendFixture {};

TEST_F(BackendAuthTest, PasswordSignInOpensASessionThatSurvivesARestart)
{
    const AuthResponse response = runTask(client->auth().signInWithPassword(kEmail, kPassword));
    ASSERT_TRUE(response.session);
    EXPECT_EQ(response.user->id, userId);
    EXPECT_EQ(client->currentUser()->email, kEmail);
    EXPECT_TRUE(client->currentUser()->emailConfirmedAt.has_value());
    EXPECT_EQ(client->currentUser()->identityProviders, QStringList{QStringLiteral("email")});
    // Comparing the whole list also shows that nothing else was announced.
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::signedIn});
    ASSERT_TRUE(store->values().contains(BackendAuth::kSessionKey));

    // A new client on the same store reads the session back without asking the service.
    standin.clearRequests();
    // Both records are emptied, so what follows shows the restart alone.
    events.clear();
    auto restarted = makeClient();
    runTask(restarted->auth().restoreSession());
    EXPECT_TRUE(standin.requests().isEmpty());
    // A restored session is announced as initialSession and not as signedIn, so listeners can tell
    // a start from a fresh sign-in.
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::initialSession});
    ASSERT_TRUE(restarted->auth().currentSession());
    EXPECT_EQ(*restarted->auth().currentSession(), *response.session);
    // Using the restored session once shows that the service still accepts its token, not just
    // that the fields were read back.
    EXPECT_EQ(runTask(restarted->auth().fetchUser()).id, userId);
}

TEST_F(BackendAuthTest, AnUnreadableStoredSessionIsDroppedAndTheStartGoesOnSignedOut)
{
    store->seed(BackendAuth::kSessionKey, QStringLiteral("{not json"));
    runTask(client->auth().restoreSession());
    EXPECT_FALSE(client->auth().currentSession());
    // The entry has to go, or the next start would run into the same unreadable text.
    EXPECT_FALSE(store->values().contains(BackendAuth::kSessionKey));
    // The start is announced even without a session, so a listener waiting for it is not left
    // hanging.
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::initialSession});
}

// The three error kinds that callers tell apart, and what each carries.
TEST_F(BackendAuthTest, ErrorsFallIntoTheirKinds)
{
    standin.addUser(QStringLiteral("new@example.com"), kPassword, false);
    // One failing call and the error it should give. setUp puts the service into the needed state
    // before the client is made, and closedPort points that client at an address where nothing
    // listens. The status is text, with "0" when no HTTP answer came at all.
    struct Case {
        const char* name;
        std::function<QCoro::Task<AuthResponse>(BackendClient&)> call;
        std::function<void()> setUp;
        bool closedPort;
        QString kind; // "api", "retryable", "missing"
        QString status;
        QString code;
    };
    const QList<Case> cases{
        {"wrong password", [](BackendClient& c) { return c.auth().signInWithPassword(kEmail, QStringLiteral("nope")); }, {}, false,
            QStringLiteral("api"), QStringLiteral("400"), QStringLiteral("invalid_credentials")},
        {"unconfirmed address", [](BackendClient& c) { return c.auth().signInWithPassword(QStringLiteral("new@example.com"), kPassword); }, {}, false,
            QStringLiteral("api"), QStringLiteral("400"), QStringLiteral("email_not_confirmed")},
        {"closed port", [](BackendClient& c) { return c.auth().signInWithPassword(kEmail, kPassword); }, {}, true,
            QStringLiteral("retryable"), QStringLiteral("0"), QString()},
        {"service error", [](BackendClient& c) { return c.auth().signInWithPassword(kEmail, kPassword); },
            [this] { standin.setFailure(testing::StandinFailure::serverError); }, false,
            QStringLiteral("retryable"), QStringLiteral("500"), QString()},
        {"refresh without a session", [](BackendClient& c) { return c.auth().refreshSession(); }, {}, false,
            QStringLiteral("missing"), QStringLiteral("400"), QStringLiteral("session_missing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setUp) c.setUp();
        // A new client for each case holds no session yet, which the refresh without a session
        // depends on.
        auto subject = c.closedPort ? makeClient(BackendConfig{closedPortUrl(), standin.publicKey()}) : makeClient();
        try {
            runTask(c.call(*subject));
            ADD_FAILURE() << "no error";
        } catch (const AuthError& error) {
            // The kinds share the base AuthError, so the cast finds the concrete one; "other"
            // makes an unexpected kind show up as a readable mismatch.
            const QString kind = dynamic_cast<const AuthApiError*>(&error) ? QStringLiteral("api")
                : dynamic_cast<const AuthRetryableFetchError*>(&error)   ? QStringLiteral("retryable")
                : dynamic_cast<const AuthSessionMissingError*>(&error)   ? QStringLiteral("missing")
                                                                         : QStringLiteral("other");
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(error.status(), c.status);
            EXPECT_EQ(error.code(), c.code);
        }
        EXPECT_FALSE(subject->auth().currentSession());
        // The failure mode sits on the shared service and would otherwise spoil the next case.
        standin.setFailure(testing::StandinFailure::none);
    }
}

TEST_F(BackendAuthTest, AFetchPastItsLimitIsATimeout)
{
    signIn();
    standin.setFailure(testing::StandinFailure::stall, "/auth/v1/user");
    auto task = client->auth().fetchUser(Milliseconds(3000));
    // Time moves only after the request has reached the service, so the limit runs out on a call
    // in flight and not before it was sent.
    ASSERT_TRUE(eventually([&] { return !standin.requestsTo("/auth/v1/user").isEmpty(); }));
    // Exactly the limit, with nothing added: reaching 3000 ms already counts as a time-out.
    scheduler->advance(Milliseconds(3000));
    try {
        runTask(std::move(task));
        ADD_FAILURE() << "no error";
    } catch (const BackendTimeoutError&) {
        SUCCEED();
    }
}

// A request refreshes the session first when less than 30 s are left of it.
TEST_F(BackendAuthTest, RequestsRefreshANearlyExpiredSessionFirstAlsoAfterARestart)
{
    // The first two cases lie one second on either side of the 30 s limit; -600 is a session that
    // ran out ten minutes ago.
    struct Case {
        int secondsLeft;
        bool refreshes;
    };
    for (const Case c : {Case{31, false}, Case{29, true}, Case{-600, true}}) {
        SCOPED_TRACE(c.secondsLeft);
        // A new store and client give each case a session of its own, untouched by the refresh of
        // the one before.
        store = std::make_shared<InMemorySecureStore>();
        client = makeClient();
        signIn();
        const QString oldToken = client->auth().currentSession()->accessToken;
        // With 29 seconds left the clock goes to 29 s before the expiry; with -600 the sign turns
        // round and it goes to 600 s after it.
        clock->set(client->auth().currentSession()->expiresAt.addSeconds(-c.secondsLeft));

        auto restarted = makeClient();
        runTask(restarted->auth().restoreSession());
        // Cleared after the restore, so the list holds just what the query itself causes.
        standin.clearRequests();
        runTask(restarted->from(QStringLiteral("favorites")).select().execute());

        const auto requests = standin.requests();
        // Two requests are the refresh and then the query, one is the query alone.
        ASSERT_EQ(requests.size(), c.refreshes ? 2 : 1);
        if (c.refreshes) {
            EXPECT_EQ(requests[0].path, "/auth/v1/token");
            EXPECT_EQ(requests[0].queryValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
            EXPECT_NE(restarted->auth().currentSession()->accessToken, oldToken);
        }
        EXPECT_EQ(requests.last().path, "/rest/v1/favorites");
        // The query has to carry the token held after the refresh; sending the one read before it
        // would mean using a token about to expire.
        EXPECT_EQ(requests.last().header("Authorization"), "Bearer " + restarted->auth().currentSession()->accessToken.toUtf8());
        EXPECT_EQ(requests.last().header("apikey"), standin.publicKey().toUtf8());
    }
}

TEST_F(BackendAuthTest, ARefreshTheServiceRejectsSignsOutAndAnnouncesIt)
{
    signIn();
    events.clear();
    // The service forgets the session while the client still holds it, so the coming refresh is
    // refused.
    standin.revokeSessionsOf(userId);
    const auto error = errorOf<AuthApiError>(client->auth().refreshSession());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QStringLiteral("refresh_token_not_found"));
    EXPECT_FALSE(client->auth().currentSession());
    // The caller gets the error and listeners get signedOut, so parts of the app that did not
    // start the refresh learn of it too.
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::signedOut});
    EXPECT_FALSE(store->values().contains(BackendAuth::kSessionKey));
}

// Only the auth service's own JSON refusal of the refresh token ends the
// session; whatever else answers (or fails to) leaves it for a later try.
TEST_F(BackendAuthTest, OnlyTheAuthServicesOwnRejectionEndsTheSessionOnARefresh)
{
    const QByteArray portal = "<html><head><title>Sign in to the hotel Wi-Fi</title></head><body>Accept the terms</body></html>";
    struct Case {
        const char* name;
        testing::ScriptedResponse reply;
        bool signsOut;
    };
    // The HTTP status alone does not decide: the portal answers 200 and the proxy 403, yet both
    // leave the session in place. The rate limit is even a proper JSON error with a code, but not
    // one that refuses the refresh token.
    const QList<Case> cases{
        {"captive portal page with 200", testing::ScriptedResponse::html(portal, 200), false},
        {"proxy's page with 403", testing::ScriptedResponse::html("<h1>Forbidden by the proxy</h1>", 403), false},
        {"rate limit", testing::ScriptedResponse::json(R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})", 429), false},
        {"gateway page with 502", testing::ScriptedResponse::html("<html>Bad gateway</html>", 502), false},
        {"JSON without a session", testing::ScriptedResponse::json("{}", 200), false},
        {"refresh token refused", testing::ScriptedResponse::json(R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})", 400), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sign-in each round, because a round may have ended the session.
        signIn();
        const BackendSession before = *client->auth().currentSession();
        events.clear();
        standin.scriptReply("/auth/v1/token", c.reply);
        bool raised = false;
        try {
            runTask(client->auth().refreshSession());
        } catch (const AuthError& error) {
            raised = true;
            // An AuthApiError is expected for the two replies that carry a service error code, the
            // refusal and the 429. So that error type alone is no sign that the session has ended.
            EXPECT_EQ(dynamic_cast<const AuthApiError*>(&error) != nullptr, c.signsOut || c.reply.status == 429) << error.text().toStdString();
            EXPECT_FALSE(error.text().contains(u'<')) << "no page in the error: " << error.text().toStdString();
        }
        // A 200 reply without a session has to raise as well; otherwise the caller would take the
        // portal page for a successful refresh.
        EXPECT_TRUE(raised);
        // Taken back here, since the scripted reply would also answer later requests to this path.
        standin.scriptReply("/auth/v1/token", std::nullopt);
        if (c.signsOut) {
            EXPECT_FALSE(client->auth().currentSession());
            EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::signedOut});
        } else {
            // Client and store both keep the old session, so a later refresh can still use its
            // token.
            EXPECT_EQ(client->auth().currentSession(), before);
            EXPECT_TRUE(events.isEmpty());
            EXPECT_TRUE(store->values().contains(BackendAuth::kSessionKey));
        }
    }
}

TEST_F(BackendAuthTest, AnAutomaticRefreshKeptFromTheServiceBacksOffAndThenRefreshes)
{
    signIn();
    const BackendSession first = *client->auth().currentSession();
    events.clear();
    standin.scriptReply("/auth/v1/token", testing::ScriptedResponse::html("<html>Log in to the network</html>", 200));
    testing::LogCapture log;
    // Counts log lines, because a failed automatic refresh has no caller to raise an error to and
    // announces no event.
    const auto failures = [&] { return log.linesContaining(QStringLiteral("Automatic token refresh failed, trying again in ")).size(); };
    const auto attempts = [&] { return standin.requestsTo("/auth/v1/token").size(); };
    // From here attempts and failures both count from 0, which lets the loop compare one with the
    // other.
    standin.clearRequests();

    // The session lasts 3600 s, and the automatic refresh is due the lead time before its end.
    scheduler->advance(Milliseconds((3600 - BackendAuth::kAutoRefreshLeadSeconds) * 1000));
    ASSERT_TRUE(eventually([&] { return failures() == 1; }));
    // 10 s, 20 s, 40 s: each wait twice the one before.
    for (const Milliseconds wait : {Milliseconds(10000), Milliseconds(20000), Milliseconds(40000)}) {
        SCOPED_TRACE(wait.count());
        // One attempt has been made when the first round starts: after 9999 ms there is still one,
        // and the last millisecond brings the second. The rounds begin with 1, 2 and 3 attempts.
        const int before = attempts();
        scheduler->advance(wait - Milliseconds(1));
        EXPECT_EQ(attempts(), before);
        scheduler->advance(Milliseconds(1));
        // The log line shows that the reply has been handled. Moving time on earlier could let the
        // step pass before the next retry is set up.
        ASSERT_TRUE(eventually([&] { return failures() == before + 1; }));
        EXPECT_EQ(attempts(), before + 1);
    }
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(client->auth().currentSession(), first);

    standin.scriptReply("/auth/v1/token", std::nullopt);
    // The next step of the doubling, twice 40 s; this time the service gives its own answer.
    scheduler->advance(Milliseconds(80000));
    ASSERT_TRUE(eventually([&] { return events.contains(AuthChangeEvent::tokenRefreshed); }));
    EXPECT_NE(client->auth().currentSession()->accessToken, first.accessToken);
    // The doubling stops at a ceiling, so a long outage does not push the next try ever further
    // away.
    EXPECT_EQ(BackendAuth::autoRefreshRetryDelay(10), BackendAuth::kAutoRefreshRetryMax);
}

TEST_F(BackendAuthTest, ConcurrentRefreshesShareOneRequest)
{
    signIn();
    standin.clearRequests();
    // Both are started before either is awaited, so the second finds the first still running and
    // joins it. Two requests would send the same refresh token twice, though a refresh replaces
    // it.
    auto first = client->auth().refreshSession();
    auto second = client->auth().refreshSession();
    const AuthResponse a = runTask(std::move(first));
    const AuthResponse b = runTask(std::move(second));
    EXPECT_EQ(standin.requestsTo("/auth/v1/token").size(), 1);
    EXPECT_EQ(a.session, b.session);
    EXPECT_EQ(client->auth().currentSession(), a.session);
}

TEST_F(BackendAuthTest, TheSessionRefreshesItselfBeforeItRunsOutAndRetriesWhileOffline)
{
    signIn();
    const BackendSession first = *client->auth().currentSession();
    events.clear();

    testing::LogCapture log;
    standin.setFailure(testing::StandinFailure::unreachable);
    scheduler->advance(Milliseconds((3600 - BackendAuth::kAutoRefreshLeadSeconds) * 1000));
    ASSERT_TRUE(eventually([&] { return !log.linesContaining(QStringLiteral("Automatic token refresh failed")).isEmpty(); }));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(client->auth().currentSession(), first) << "an unreachable service must not end the session";

    standin.setFailure(testing::StandinFailure::none);
    // The first retry comes after the base delay; the service is reachable again before time
    // moves, so this one succeeds.
    scheduler->advance(BackendAuth::kAutoRefreshRetry);
    ASSERT_TRUE(eventually([&] { return events.contains(AuthChangeEvent::tokenRefreshed); }));
    EXPECT_NE(client->auth().currentSession()->accessToken, first.accessToken);
    // The refresh token changes along with the access token, so the client has to keep the new
    // pair and not just the new access token.
    EXPECT_NE(client->auth().currentSession()->refreshToken, first.refreshToken);
    EXPECT_TRUE(client->auth().currentSession()->expiresAt.isAfter(first.expiresAt));
}

TEST_F(BackendAuthTest, SignOutDropsTheSessionAtOnceThenRevokesIt)
{
    // One answer to the revoke request and whether signOut passes it on. 401, 403 and 404 count as
    // done, while 500 raises; in every case the session is gone on this device.
    struct Case {
        std::optional<int> revokeStatus; // none: the stand-in's own answer
        bool raises;
    };
    for (const Case c : {Case{std::nullopt, false}, Case{401, false}, Case{403, false}, Case{404, false}, Case{500, true}}) {
        SCOPED_TRACE(c.revokeStatus.value_or(0));
        signIn();
        events.clear();
        if (c.revokeStatus) standin.scriptReply("/auth/v1/logout", testing::ScriptedResponse::statusOnly(*c.revokeStatus));
        // Both start with the wrong answer, so a signal that does not come fails the test.
        bool announcedBeforeRevoke = false;
        bool storedWhenAnnounced = true;
        // Looks at the service and the store at the moment of the signal, which fixes the order:
        // the stored session is removed, then the sign-out is announced, then the revoke request
        // goes out.
        auto connection = QObject::connect(&client->auth(), &BackendAuth::authStateChanged, [&](AuthChangeEvent event) {
            if (event != AuthChangeEvent::signedOut) return;
            announcedBeforeRevoke = standin.requestsTo("/auth/v1/logout").isEmpty();
            storedWhenAnnounced = store->values().contains(BackendAuth::kSessionKey);
        });
        // A revoke request left from the round before would make the check in the handler fail.
        standin.clearRequests();
        bool raised = false;
        try {
            runTask(client->auth().signOut());
        } catch (const AuthError&) {
            raised = true;
        }
        // The handler refers to variables of this round, while the client lives on into the next.
        QObject::disconnect(connection);
        EXPECT_EQ(raised, c.raises);
        EXPECT_TRUE(announcedBeforeRevoke);
        EXPECT_FALSE(storedWhenAnnounced) << "the sign-out is told once the keychain no longer holds the session";
        EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::signedOut});
        EXPECT_FALSE(client->auth().currentSession());
        EXPECT_FALSE(store->values().contains(BackendAuth::kSessionKey));
        const auto revokes = standin.requestsTo("/auth/v1/logout");
        ASSERT_EQ(revokes.size(), 1);
        // The local scope ends this one session and leaves the user's other devices signed in.
        EXPECT_EQ(revokes[0].queryValue(QStringLiteral("scope")), QStringLiteral("local"));
        // A scripted status replaces the service's own handling, so its session count says
        // something only without one. Sessions left over are revoked at the end of the round.
        if (!c.revokeStatus) {
            EXPECT_EQ(standin.activeSessionCount(), 0);
        }
        standin.scriptReply("/auth/v1/logout", std::nullopt);
        standin.revokeSessionsOf(userId);
    }
}

TEST_F(BackendAuthTest, SignUpSendsTheRedirectAndAnS256ChallengeAndMayWaitForConfirmation)
{
    const QString redirect = QStringLiteral("https://tavelin.example/auth/confirm");
    const AuthResponse pending = runTask(client->auth().signUp(QStringLiteral("bo@example.com"), kPassword, redirect));
    // A sign-up waiting for confirmation gives a user but no session, and announces nothing.
    EXPECT_TRUE(pending.user);
    EXPECT_FALSE(pending.session);
    EXPECT_FALSE(pending.user->emailConfirmedAt);
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(standin.lastSignUpRedirect(), redirect);
    const auto request = standin.requestsTo("/auth/v1/signup").value(0);
    const json::object body = parseJson(request.body).as_object();
    EXPECT_EQ(body.at("code_challenge_method"), json::value("s256"));
    // A SHA-256 digest has 32 bytes, or 256 bits; at 6 bits a character that takes 43 characters
    // of Base64 without padding.
    EXPECT_EQ(body.at("code_challenge").as_string().size(), 43U);

    standin.setAutoConfirmSignUps(true);
    const AuthResponse signedIn = runTask(client->auth().signUp(QStringLiteral("cy@example.com"), kPassword, redirect));
    EXPECT_TRUE(signedIn.session);
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::signedIn});
}

TEST_F(BackendAuthTest, ARecoveryCodeSignsInAndAllowsANewPassword)
{
    runTask(client->auth().resetPasswordForEmail(kEmail));
    const auto code = standin.recoveryCodeFor(kEmail);
    ASSERT_TRUE(code);

    // A wrong code is reported as otp_expired, so callers cannot tell it from one that is too old.
    // The right code still works after this failed try.
    const auto wrong = errorOf<AuthApiError>(client->auth().verifyRecoveryCode(kEmail, QStringLiteral("000000")));
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->code(), QStringLiteral("otp_expired"));

    const AuthResponse recovered = runTask(client->auth().verifyRecoveryCode(kEmail, *code));
    EXPECT_TRUE(recovered.session);
    // The event is what sets a recovery apart from an ordinary sign-in, as both end with a
    // session. The failed code before it announced nothing.
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::passwordRecovery});

    const auto same = errorOf<AuthApiError>(client->auth().updatePassword(kPassword));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->code(), QStringLiteral("same_password"));

    runTask(client->auth().updatePassword(QStringLiteral("another secret 2")));
    EXPECT_EQ(events.last(), AuthChangeEvent::userUpdated);
    // Signing out and in again shows that the service took the new password, beyond the
    // userUpdated event.
    runTask(client->auth().signOut());
    EXPECT_TRUE(runTask(client->auth().signInWithPassword(kEmail, QStringLiteral("another secret 2"))).session);
}

// Follows the provider address as a browser would, up to the redirect back to the app.
QString codeFromProviderPage(const QString& signInUrl, std::shared_ptr<Scheduler> scheduler)
{
    // The redirect itself is what is wanted: the code stands in its Location header, so the client
    // must not follow it. The port has to match the redirect address the callers passed in, and
    // the result is empty if the page sent no code.
    HttpClient http(std::move(scheduler));
    HttpRequest request;
    request.url = QUrl(signInUrl);
    request.followRedirects = false;
    const HttpResponse response = runTask(http.send(request));
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_EQ(response.status, 302);
    const QUrl back(QString::fromUtf8(response.header("Location")));
    EXPECT_EQ(back.port(), 8123);
    return QUrlQuery(back).queryItemValue(QStringLiteral("code"));
}

TEST_F(BackendAuthTest, ProviderSignInExchangesTheCodeWithTheKeptVerifier)
{
    standin.setProviderAccount(QStringLiteral("google"), QStringLiteral("gia@example.com"), json::object{{"full_name", "Gia"}});
    // Building the address also creates the verifier the client keeps; the address carries just
    // the challenge made from it. The exchange below takes no verifier, so it has to run on the
    // same client.
    const QString url = client->auth().providerSignInUrl(QStringLiteral("google"), QStringLiteral("http://localhost:8123"));
    // The braces make this a variable; with round brackets it would be read as a function
    // declaration.
    const QUrlQuery query{QUrl(url)};
    EXPECT_EQ(query.queryItemValue(QStringLiteral("provider")), QStringLiteral("google"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("s256"));

    const QString code = codeFromProviderPage(url, scheduler);
    ASSERT_FALSE(code.isEmpty());
    const AuthResponse response = runTask(client->auth().exchangeCodeForSession(code));
    ASSERT_TRUE(response.session);
    EXPECT_EQ(response.user->email, QStringLiteral("gia@example.com"));
    EXPECT_EQ(response.user->identityProviders, QStringList{QStringLiteral("google")});
    EXPECT_EQ(response.user->metadataText("full_name"), QStringLiteral("Gia"));
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::signedIn});
}

TEST_F(BackendAuthTest, ACodeExchangedWithAnotherVerifierIsRefused)
{
    standin.setProviderAccount(QStringLiteral("apple"), QStringLiteral("ap@example.com"));
    const QString firstUrl = client->auth().providerSignInUrl(QStringLiteral("apple"), QStringLiteral("http://localhost:8123"));
    const QString code = codeFromProviderPage(firstUrl, scheduler);
    // A second sign-in started meanwhile replaces the kept verifier.
    client->auth().providerSignInUrl(QStringLiteral("apple"), QStringLiteral("http://localhost:8123"));
    // The code belongs to the first challenge, but the client now sends the second verifier, so
    // the two do not match. Starting a second sign-in thus makes the first one's code unusable.
    const auto error = errorOf<AuthApiError>(client->auth().exchangeCodeForSession(code));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QStringLiteral("bad_code_verifier"));
    EXPECT_FALSE(client->auth().currentSession());
}

TEST_F(BackendAuthTest, ACancelledProviderPageSendsTheBrowserBackWithAnError)
{
    // Without an account the provider page acts as if the user had cancelled.
    standin.setProviderAccount(QStringLiteral("google"), std::nullopt);
    HttpClient http(scheduler);
    HttpRequest request;
    request.url = QUrl(client->auth().providerSignInUrl(QStringLiteral("google"), QStringLiteral("http://localhost:8124")));
    request.followRedirects = false;
    const QUrlQuery back{QUrl(QString::fromUtf8(runTask(http.send(request)).header("Location")))};
    EXPECT_EQ(back.queryItemValue(QStringLiteral("error")), QStringLiteral("access_denied"));
    // The app has to look for the error as well, since no code will arrive.
    EXPECT_FALSE(back.hasQueryItem(QStringLiteral("code")));
}

TEST(PkceTest, TheChallengeIsTheUnpaddedBase64UrlSha256OfTheVerifier)
{
    // The example pair of the PKCE standard.
    EXPECT_EQ(codeChallengeS256(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
        QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QString verifier = generateCodeVerifier();
    // 43 characters is the shortest verifier PKCE allows.
    EXPECT_EQ(verifier.size(), 43);
    // A second call gives another verifier, so it is no fixed value.
    EXPECT_NE(verifier, generateCodeVerifier());
}

} // namespace
} // namespace tavelin

namespace tavelin {
namespace {

// Runs the flows that log (failed sign-ins, a rejected and an unreachable
// refresh, a lost realtime socket) and looks for every secret in every line.
TEST_F(BackendAuthTest, NoTokenPasswordOrCodeReachesALogLine)
{
    // Capturing starts before the first flow, so the failed sign-in is covered too.
    testing::LogCapture log;
    // The mistyped password counts as a secret as well, since it may be close to the real one.
    QStringList secrets{kPassword, QStringLiteral("wrong secret 9")};
    // Collects the tokens of each session as it is opened, because a later sign-in replaces them
    // in the client.
    const auto keep = [&](const AuthResponse& response) {
        if (!response.session) return;
        secrets << response.session->accessToken << response.session->refreshToken;
    };

    EXPECT_TRUE(errorOf<AuthApiError>(client->auth().signInWithPassword(kEmail, QStringLiteral("wrong secret 9"))));
    keep(runTask(client->auth().signInWithPassword(kEmail, kPassword)));
    {
        auto feed = client->streamRows(QStringLiteral("device_online_events"), {QStringLiteral("id")});
        // The channel has to be open on the service before it is dropped, or there would be no
        // connection to lose.
        ASSERT_TRUE(eventually([&] { return standin.realtimeChannelCount() == 1; }));
        standin.dropRealtimeConnections();
        ASSERT_TRUE(eventually([&] { return !log.linesContaining(QStringLiteral("Realtime connection lost")).isEmpty(); }));
    }

    runTask(client->auth().resetPasswordForEmail(kEmail));
    const QString code = *standin.recoveryCodeFor(kEmail);
    secrets << code;
    keep(runTask(client->auth().verifyRecoveryCode(kEmail, code)));

    // The automatic refresh, first while the service is away, then refused.
    // Time moves to the refresh moment and no further, so the attempt fails
    // by the refused connection (not by a time-out that a larger step would
    // fire while it is in flight) and its retry is scheduled first.
    standin.setFailure(testing::StandinFailure::unreachable);
    // Microseconds divided by 1000 and seconds times 1000 both give milliseconds, the unit advance
    // takes.
    const std::int64_t untilRefresh = client->auth().currentSession()->expiresAt.microsecondsSince(clock->now()) / 1000
        - BackendAuth::kAutoRefreshLeadSeconds * 1000;
    scheduler->advance(Milliseconds(untilRefresh));
    ASSERT_TRUE(eventually([&] { return !log.linesContaining(QStringLiteral("Automatic token refresh failed")).isEmpty(); }));
    standin.setFailure(testing::StandinFailure::none);
    // The service is back but no longer knows the session, so the retry is refused instead of
    // succeeding.
    standin.revokeSessionsOf(userId);
    scheduler->advance(BackendAuth::kAutoRefreshRetry);
    ASSERT_TRUE(eventually([&] { return !log.linesContaining(QStringLiteral("Automatic token refresh was rejected")).isEmpty(); }))
        << log.lines().join(u"\n").toStdString();

    // The three awaited messages have to be there; with an empty log the search below would pass
    // without checking anything.
    ASSERT_GE(log.lines().size(), 3);
    for (const QString& line : log.lines()) {
        for (const QString& secret : secrets) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

} // namespace
} // namespace tavelin

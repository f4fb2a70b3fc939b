#include "tests/support/backend_fixture.h"

namespace tavelin {
namespace {

using testing::runTask;

// The service and this machine on clocks of their own, as they are in the
// field: the service's clock may be hours off ours, or jump.
class BackendTokenExpiryTest : public BackendFixture {
protected:
    BackendTokenExpiryTest() : BackendFixture(std::make_shared<testing::ManualClock>()) {}

    QList<QByteArray> pathsRequested() const
    {
        QList<QByteArray> paths;
        for (const auto& request : standin.requests()) paths.append(request.path);
        return paths;
    }

    QCoro::Task<json::value> readFavorites() { return client->from(QStringLiteral("favorites")).select().execute(); }
};

// The lifetime counts from when the token arrived, on this machine's clock;
// the service's "expires_at" is an instant on its own.
TEST_F(BackendTokenExpiryTest, ExpiryIsCountedOnTheLocalClockWhateverTheServiceSays)
{
    for (const int skewHours : {2, -2}) {
        SCOPED_TRACE(skewHours);
        serviceClock->set(clock->now().addSeconds(skewHours * 3600));
        signIn();
        EXPECT_EQ(client->auth().currentSession()->expiresAt, clock->now().toUtc().addSeconds(3600));

        standin.clearRequests();
        runTask(readFavorites());
        EXPECT_EQ(pathsRequested(), QList<QByteArray>{"/rest/v1/favorites"}) << "a fresh token is not refreshed first";
        runTask(client->auth().signOut());
    }
}

TEST_F(BackendTokenExpiryTest, ARequestRefusedForARunOutTokenIsRefreshedAndSentOnceMore)
{
    signIn();
    const QString firstToken = client->auth().currentSession()->accessToken;
    // The service's clock jumps past the token's end; ours says it has an hour.
    serviceClock->advance(std::chrono::hours(1) + std::chrono::seconds(1));
    standin.clearRequests();
    events.clear();

    EXPECT_TRUE(runTask(readFavorites()).is_array());
    EXPECT_EQ(pathsRequested(), (QList<QByteArray>{"/rest/v1/favorites", "/auth/v1/token", "/rest/v1/favorites"}));
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::tokenRefreshed});
    EXPECT_NE(client->auth().currentSession()->accessToken, firstToken);
    EXPECT_EQ(standin.requests().last().header("Authorization"), "Bearer " + client->auth().currentSession()->accessToken.toUtf8());

    // One more try, never a second: a service that keeps refusing gets its answer back.
    standin.scriptReply("/rest/v1/rpc/get_app_runtime_config",
        testing::ScriptedResponse::json(R"({"code":"PGRST303","message":"JWT expired","details":null,"hint":null})", 401));
    serviceClock->advance(std::chrono::seconds(1));
    standin.clearRequests();
    const auto refused = errorOf<PostgrestError>(client->rpc(QStringLiteral("get_app_runtime_config")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->httpStatus(), 401);
    EXPECT_EQ(refused->message(), QStringLiteral("JWT expired"));
    EXPECT_EQ(pathsRequested(),
        (QList<QByteArray>{"/rest/v1/rpc/get_app_runtime_config", "/auth/v1/token", "/rest/v1/rpc/get_app_runtime_config"}));
}

TEST_F(BackendTokenExpiryTest, ASessionGoneOnTheServiceEndsInOneRefreshThatSignsOut)
{
    signIn();
    standin.revokeSessionsOf(userId);
    standin.clearRequests();
    events.clear();
    const auto refused = errorOf<PostgrestError>(readFavorites());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), QStringLiteral("session_not_found"));
    EXPECT_EQ(pathsRequested(), (QList<QByteArray>{"/rest/v1/favorites", "/auth/v1/token"}));
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::signedOut});
    EXPECT_FALSE(client->auth().currentSession());
}

// A service that states a lifetime out of all proportion neither ends the
// session at once nor keeps it for ever, and a token spent on arrival is not
// refreshed in a loop.
TEST_F(BackendTokenExpiryTest, LifetimesOutOfRangeAreBoundedAndTheRefreshNeverComesAtOnce)
{
    const std::int64_t longest = BackendSession::kMaxLifetimeSeconds;
    const struct {
        const char* name;
        std::optional<json::value> expiresIn;
        std::optional<json::value> expiresAt;
        std::optional<std::int64_t> lifetime; // none: spent on arrival
    } cases[] = {
        {"expires_in 1e30", json::value(1e30), std::nullopt, longest},
        {"expires_at 99999999999999", json::value(nullptr), json::value(99999999999999LL), longest},
        {"expires_in -1e30", json::value(-1e30), std::nullopt, std::nullopt},
        {"expires_in 0", json::value(0), std::nullopt, std::nullopt},
        {"expires_at -99999999999999", json::value(nullptr), json::value(-99999999999999LL), std::nullopt},
    };
    const auto refreshes = [&] { return standin.requestsTo("/auth/v1/token").size(); };
    // Gives a refresh that was set off a moment to arrive.
    const auto noMoreThan = [&](int count) {
        (void)testing::waitUntil([&] { return refreshes() > count; }, std::chrono::milliseconds(200));
        return refreshes() == count;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin.setTokenReplyLifetime(c.expiresIn, c.expiresAt);
        signIn();
        standin.clearRequests();
        events.clear();
        const Instant arrival = clock->now();
        const BackendSession session = *client->auth().currentSession();
        if (c.lifetime) {
            EXPECT_NEAR(static_cast<double>(session.expiresAt.microsecondsSince(arrival)) / 1e6, static_cast<double>(*c.lifetime), 1.0);
            scheduler->advance(BackendAuth::kAutoRefreshMinDelay);
            EXPECT_TRUE(noMoreThan(0));
            EXPECT_FALSE(session.isExpiredAt(clock->now()));
            scheduler->advance(Milliseconds((*c.lifetime - BackendAuth::kAutoRefreshLeadSeconds) * 1000) - BackendAuth::kAutoRefreshMinDelay);
            EXPECT_TRUE(eventually([&] { return refreshes() == 1; })) << "refreshed once it runs out";
        } else {
            EXPECT_TRUE(session.isExpiredAt(arrival));
            EXPECT_LE(session.expiresAt.microsecondsSince(arrival), 0);
            // Each refresh brings a spent token again: never more than one per wait.
            for (int round = 0; round < 2; ++round) {
                scheduler->advance(BackendAuth::kAutoRefreshMinDelay - Milliseconds(1));
                EXPECT_TRUE(noMoreThan(round));
                scheduler->advance(Milliseconds(1));
                // Its reply in, so the next wait starts from here.
                EXPECT_TRUE(eventually([&] { return events.count(AuthChangeEvent::tokenRefreshed) == round + 1; }));
                EXPECT_EQ(refreshes(), round + 1);
            }
        }
        runTask(client->auth().signOut());
    }
}

} // namespace
} // namespace tavelin

#include "tests/support/remote_play_world.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include "tests/support/backend_standin/standin_remote_play.h"

namespace tavelin::testing {
namespace {

class RemotePlayBackendTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps GoogleTest from running the test body, so no test works on
    // a world that is not ready.
    void SetUp() override { ASSERT_TRUE(world.ready()); }

    json::array commandRows() const { return world.standin.rows(RemotePlayApi::kCommandsTable); }
    QString statusOf(const QString& id) const
    {
        for (const auto& row : commandRows()) {
            if (jsonTextMember(row.get_object(), "id") == id) return jsonTextMember(row.get_object(), "status");
        }
        return QStringLiteral("<none>");
    }
    Result<RemotePlaySendResult> send(const RemotePlayPayload& payload, const QString& target)
    {
        return runTask(world.repository->send(payload, target));
    }

    RemotePlayWorld world;
};

TEST_F(RemotePlayBackendTest, SignedOutEveryCallAndFeedSaysToSignIn)
{
    runTask(world.client->auth().signOut());
    const QString signIn = QStringLiteral("You need to sign in");
    EXPECT_EQ(runTask(world.repository->listTargets()).errorMessage(), signIn);
    EXPECT_EQ(send(RemotePlayWorld::film(), QStringLiteral("tv-1")).errorMessage(), signIn);
    EXPECT_EQ(runTask(world.repository->claim(std::nullopt)).errorMessage(), signIn);
    EXPECT_EQ(runTask(world.repository->ack(QStringLiteral("c1"), std::nullopt, true)).errorMessage(), signIn);

    QStringList heard;
    bool ended = false;
    // A feed has no single return value, so it reports the missing sign-in as one event and then
    // ends. Waiting for the end makes sure that no second event is still to come.
    auto feed = world.repository->watchOnlineEvents();
    feed->listen([&](const Result<QString>& event) { heard.append(event.errorMessage()); }, [&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(heard, QStringList{signIn});
}

TEST_F(RemotePlayBackendTest, TheTvListHoldsTheUsersOwnTvsOnlyAndSkipsUnreadableRows)
{
    world.standin.addUser(QStringLiteral("eve@example.com"), RemotePlayWorld::kPassword);
    auto mine = world.bringUpTv(QStringLiteral("tv-living-room"));
    auto theirs = world.bringUpTv(QStringLiteral("tv-neighbour"), QStringLiteral("eve@example.com"));
    // A thousand more, and one the service wrote without a time.
    for (int i = 0; i < 1000; ++i) {
        // Numbers are padded to four digits, tv-0000 to tv-0999. All share one creation time,
        // which is earlier than that of the TV brought up above.
        world.standin.putRow(QStringLiteral("remote_play_devices"), json::object{{"device_id", toJsonString(QStringLiteral("tv-%1").arg(i, 4, 10, QChar(u'0')))},
            {"user_id", toJsonString(world.userId)}, {"os", nullptr}, {"last_seen_at", "2001-03-01T20:00:00.000000Z"}, {"created_at", "2001-03-01T20:00:00.000000Z"}});
    }
    // Only last_seen_at is missing here. The row must be left out by itself, without failing the
    // whole list.
    world.standin.putRow(QStringLiteral("remote_play_devices"), json::object{{"device_id", "tv-no-time"}, {"user_id", toJsonString(world.userId)}, {"os", "tizen"},
        {"last_seen_at", nullptr}, {"created_at", "2001-03-01T21:00:00.000000Z"}});

    const Result<std::vector<PlaybackTarget>> listed = runTask(world.repository->listTargets());
    ASSERT_TRUE(listed.isSuccess()) << listed.errorMessage().toStdString();
    // The thousand numbered TVs and the user's own one make 1001. This also shows that the list is
    // not cut off at a thousand rows.
    ASSERT_EQ(listed.value()->size(), 1001u);
    QStringList ids;
    for (const PlaybackTarget& target : *listed.value()) ids.append(target.deviceId);
    EXPECT_FALSE(ids.contains(QStringLiteral("tv-neighbour")));
    EXPECT_FALSE(ids.contains(QStringLiteral("tv-no-time")));
    EXPECT_EQ(ids.first(), QStringLiteral("tv-0000")) << "oldest first";
    // It was added before the numbered ones but is listed last, so the order follows the creation
    // time and not the order of adding.
    EXPECT_EQ(ids.last(), QStringLiteral("tv-living-room"));
    EXPECT_EQ(listed.value()->back().os, QStringLiteral("webos"));
}

TEST_F(RemotePlayBackendTest, TheServiceRefusesASendForEachOfItsReasons)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    RemotePlayPayload huge = RemotePlayWorld::film();
    // The title alone fills the limit with one-byte characters, so the JSON around it takes the
    // payload over.
    huge.title = QString(kMaxPayloadBytes, u'x');
    RemotePlayPayload otherAccount = RemotePlayWorld::film(QStringLiteral("somebody-elses-account"));
    struct Case {
        const char* name;
        RemotePlayPayload payload;
        QString target;
        RemotePlaySendOutcome outcome;
    };
    for (const Case& c : std::vector<Case>{{"too large", huge, tv->deviceId(), RemotePlaySendOutcome::invalid},
             {"not a TV of the user", RemotePlayWorld::film(), QStringLiteral("tv-unknown"), RemotePlaySendOutcome::noTarget},
             {"another account", otherAccount, tv->deviceId(), RemotePlaySendOutcome::invalidAccount}}) {
        SCOPED_TRACE(c.name);
        const Result<RemotePlaySendResult> sent = send(c.payload, c.target);
        // A refusal is a successful call with an outcome that names the reason, not an error. It
        // carries no command id, and no row is stored for it.
        ASSERT_TRUE(sent.isSuccess()) << sent.errorMessage().toStdString();
        EXPECT_EQ(sent.value()->outcome, c.outcome);
        EXPECT_FALSE(sent.value()->commandId);
    }
    EXPECT_TRUE(commandRows().empty());

    // The three refused sends above do not use up the allowance: the full number still goes
    // through within the same minute.
    for (int i = 0; i < kSendsPerMinute; ++i) ASSERT_EQ(send(RemotePlayWorld::film(), tv->deviceId()).value()->outcome, RemotePlaySendOutcome::sent);
    EXPECT_EQ(send(RemotePlayWorld::film(), tv->deviceId()).value()->outcome, RemotePlaySendOutcome::rateLimited);
    // One second more than a minute, so that all the sends before it have left the window.
    world.scheduler->advance(Milliseconds(61000));
    EXPECT_EQ(send(RemotePlayWorld::film(), tv->deviceId()).value()->outcome, RemotePlaySendOutcome::sent) << "a minute later the limit is clear";

    // Only one send has been made in the new minute, so the rate limit cannot be what refuses the
    // next one.
    world.standin.putRow(QStringLiteral("app_config"), json::object{{"key", "remote_play_enabled"}, {"value", false}});
    EXPECT_EQ(send(RemotePlayWorld::film(), tv->deviceId()).value()->outcome, RemotePlaySendOutcome::disabled);
}

TEST_F(RemotePlayBackendTest, ATvClaimsTheNewestCommandAndANewerOneSupersedesTheOneItHasNotStarted)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    // A silent TV claims the command but does not answer, which leaves it at received, where a
    // newer command can still replace it.
    tv->answerWith(FakeTv::Answer::silence);
    const Result<RemotePlaySendResult> first = send(RemotePlayWorld::film(), tv->deviceId());
    ASSERT_TRUE(first.isSuccess());
    ASSERT_TRUE(waitUntil([&] { return tv->claimed().size() == 1; }));
    EXPECT_EQ(tv->claimed().first().id, *first.value()->commandId);
    EXPECT_EQ(tv->claimed().first().payload, RemotePlayWorld::film()) << "the payload arrives as it was sent";
    EXPECT_EQ(statusOf(*first.value()->commandId), QStringLiteral("received"));

    // Set before the second send, because the TV claims and answers on its own as soon as it hears
    // of the command.
    tv->answerWith(FakeTv::Answer::start);
    RemotePlayPayload channel = RemotePlayWorld::film();
    channel.type = RemotePlayContentType::live;
    channel.streamId = QStringLiteral("7");
    const Result<RemotePlaySendResult> second = send(channel, tv->deviceId());
    // The first command was never answered, so a count of one can only mean the second. By then
    // both statuses are final.
    ASSERT_TRUE(waitUntil([&] { return tv->answered() == 1; }));
    EXPECT_EQ(statusOf(*first.value()->commandId), QStringLiteral("superseded"));
    EXPECT_EQ(statusOf(*second.value()->commandId), QStringLiteral("started"));
    // This computer is no TV of the user: it claims nothing.
    EXPECT_EQ(runTask(world.repository->claim(std::nullopt)).errorMessage(), QStringLiteral("Failed to claim the command"));
}

TEST_F(RemotePlayBackendTest, AClaimedCommandOfAnotherKindIsNotUnderstood)
{
    // This computer acts as a TV here, to claim what the service holds for it.
    runTask(world.client->rpc(QStringLiteral("register_tv_device"), json::object{{"p_device_id", toJsonString(RemotePlayWorld::kThisComputer)}}));
    world.standin.putRow(RemotePlayApi::kCommandsTable, json::object{{"id", "c-podcast"}, {"user_id", toJsonString(world.userId)},
        {"target_device_id", toJsonString(RemotePlayWorld::kThisComputer)}, {"status", "pending"}, {"created_at", toJsonString(world.standin.now().toIso8601())},
        {"payload", json::object{{"type", "podcast"}, {"account_id", "acc-1"}, {"stream_id", "1"}}}});
    // Claimed by its id. The command does not turn up again: the open claims below find c-movie
    // and then nothing.
    EXPECT_EQ(runTask(world.repository->claim(QStringLiteral("c-podcast"))).errorMessage(), BackendRemotePlayRepository::kNotUnderstood);

    world.standin.putRow(RemotePlayApi::kCommandsTable, json::object{{"id", "c-movie"}, {"user_id", toJsonString(world.userId)},
        {"target_device_id", toJsonString(RemotePlayWorld::kThisComputer)}, {"status", "pending"}, {"created_at", toJsonString(world.standin.now().toIso8601())},
        {"payload", RemotePlayWorld::film().toJson()}});
    world.scheduler->advance(Milliseconds(2500));
    const Result<RemotePlayClaim> claimed = runTask(world.repository->claim(std::nullopt));
    ASSERT_TRUE(claimed.isSuccess()) << claimed.errorMessage().toStdString();
    // A claim can succeed and still hold nothing, so success and content are checked one after the
    // other. An empty claim means that no command is waiting and is not an error.
    ASSERT_TRUE(*claimed.value());
    EXPECT_EQ((*claimed.value())->id, QStringLiteral("c-movie"));
    EXPECT_EQ((*claimed.value())->age, Milliseconds(2500));
    EXPECT_FALSE(*runTask(world.repository->claim(std::nullopt)).value()) << "nothing is left to claim";
    // The true that comes back says that the service took the answer. The false passed in says
    // that playback failed, and that is what sets the status.
    EXPECT_TRUE(*runTask(world.repository->ack(QStringLiteral("c-movie"), QStringLiteral("codec"), false)).value());
    EXPECT_EQ(statusOf(QStringLiteral("c-movie")), QStringLiteral("failed"));
}

} // namespace
} // namespace tavelin::testing

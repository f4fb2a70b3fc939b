#include "tests/support/backend_fixture.h"

#include <QTest>

namespace tavelin {
namespace {

using testing::runTask;

json::object command(const QString& id, const QString& user, const QString& device, const QString& status = QStringLiteral("pending"))
{
    return json::object{{"id", toJsonString(id)}, {"user_id", toJsonString(user)}, {"target_device_id", toJsonString(device)}, {"status", toJsonString(status)}};
}

QStringList idsOf(const json::array& rows)
{
    QStringList ids;
    for (const auto& row : rows) ids.append(fromJsonString(row.at("id").as_string()));
    return ids;
}

class BackendRealtimeTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        signIn();
    }

    // Follows a feed and keeps every list it delivers.
    struct Watch {
        std::unique_ptr<RowStream> stream;
        QList<QStringList> deliveries;
        QStringList failures;
    };
    std::unique_ptr<Watch> watch(const QString& table, std::optional<RowFilter> filter = std::nullopt)
    {
        auto watch = std::make_unique<Watch>();
        watch->stream = client->streamRows(table, {QStringLiteral("id")}, std::move(filter));
        Watch* raw = watch.get();
        QObject::connect(raw->stream.get(), &RowStream::rowsChanged, [raw](const boost::json::array& rows) { raw->deliveries.append(idsOf(rows)); });
        QObject::connect(raw->stream.get(), &RowStream::failed, [raw](const QString& error) { raw->failures.append(error); });
        return watch;
    }

    QCoro::Task<json::value> write(TableQuery query) { return query.execute(); }
};

TEST_F(BackendRealtimeTest, AFeedDeliversTheFullRowListAfterEveryChangeMadeThroughTheTables)
{
    standin.putRow(QStringLiteral("remote_play_commands"), command(QStringLiteral("c1"), userId, QStringLiteral("tv-1")));
    auto feed = watch(QStringLiteral("remote_play_commands"), RowFilter{QStringLiteral("target_device_id"), QStringLiteral("tv-1")});
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1; }));
    EXPECT_EQ(feed->deliveries.last(), QStringList{QStringLiteral("c1")});

    runTask(client->from(QStringLiteral("remote_play_commands")).insert(command(QStringLiteral("c2"), userId, QStringLiteral("tv-1"))).execute());
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 2; }));
    EXPECT_EQ(feed->deliveries.last(), (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));

    runTask(client->from(QStringLiteral("remote_play_commands")).update(json::object{{"status", "started"}}).eq(QStringLiteral("id"), QStringLiteral("c1")).execute());
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 3; }));
    EXPECT_EQ(feed->stream->rows()[0].at("status"), json::value("started"));

    // Moving a row out of the filter takes it off the list.
    runTask(client->from(QStringLiteral("remote_play_commands")).update(json::object{{"target_device_id", "tv-2"}}).eq(QStringLiteral("id"), QStringLiteral("c2")).execute());
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 4; }));
    EXPECT_EQ(feed->deliveries.last(), QStringList{QStringLiteral("c1")});

    runTask(client->from(QStringLiteral("remote_play_commands")).remove().eq(QStringLiteral("id"), QStringLiteral("c1")).execute());
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 5; }));
    EXPECT_TRUE(feed->deliveries.last().isEmpty());
    EXPECT_TRUE(feed->failures.isEmpty());
}

TEST_F(BackendRealtimeTest, AFeedCarriesOnlyTheSignedInUsersRows)
{
    const QString otherId = standin.addUser(QStringLiteral("eve@example.com"), kPassword);
    auto feed = watch(QStringLiteral("device_online_events"));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1; }));
    standin.putRow(QStringLiteral("device_online_events"), json::object{{"id", "theirs"}, {"user_id", toJsonString(otherId)}});
    standin.putRow(QStringLiteral("device_online_events"), json::object{{"id", "mine"}, {"user_id", toJsonString(userId)}});
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 2; }));
    EXPECT_EQ(feed->deliveries.last(), QStringList{QStringLiteral("mine")});
}

TEST_F(BackendRealtimeTest, AFeedResumesAfterTheSocketDropsAndCatchesUpOnWhatItMissed)
{
    auto feed = watch(QStringLiteral("device_online_events"));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1 && standin.realtimeConnectionCount() == 1; }));

    standin.dropRealtimeConnections();
    ASSERT_TRUE(eventually([&] { return !client->realtime().isConnected(); }));
    standin.putRow(QStringLiteral("device_online_events"), json::object{{"id", "while-away"}, {"user_id", toJsonString(userId)}});

    scheduler->advance(RealtimeClient::kReconnectDelays[0]);
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 2; }));
    EXPECT_EQ(feed->deliveries.last(), QStringList{QStringLiteral("while-away")});

    runTask(client->from(QStringLiteral("device_online_events")).insert(json::object{{"id", "after"}, {"user_id", toJsonString(userId)}}).execute());
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 3; }));
    EXPECT_EQ(feed->deliveries.last(), (QStringList{QStringLiteral("while-away"), QStringLiteral("after")}));
    EXPECT_TRUE(feed->failures.isEmpty());
}

TEST_F(BackendRealtimeTest, ASocketBackAfterTheTokenRanOutJoinsWithAFreshOne)
{
    auto feed = watch(QStringLiteral("device_online_events"));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1; }));
    standin.dropRealtimeConnections();
    ASSERT_TRUE(eventually([&] { return !client->realtime().isConnected(); }));
    // The overdue automatic refresh and the reconnect start together; the
    // refresh answers slowly, so the socket is back before it is done.
    standin.setFailure(testing::StandinFailure::slow, "/auth/v1/token", Milliseconds(300));
    clock->advance(std::chrono::hours(2));
    scheduler->advance(RealtimeClient::kReconnectDelays[0]);
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 2 || !feed->failures.isEmpty(); }));
    EXPECT_TRUE(feed->failures.isEmpty()) << feed->failures.join(u' ').toStdString();
}

TEST_F(BackendRealtimeTest, ReconnectsBackOffWhileTheServiceStaysAway)
{
    auto feed = watch(QStringLiteral("device_online_events"));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1; }));
    standin.setFailure(testing::StandinFailure::unreachable);
    ASSERT_TRUE(eventually([&] { return !client->realtime().isConnected(); }));

    // 1 s, then 2 s, then 5 s: each attempt is refused until the service is back.
    for (const Milliseconds wait : {Milliseconds(1000), Milliseconds(2000)}) {
        scheduler->advance(wait - Milliseconds(1));
        EXPECT_FALSE(client->realtime().isConnected());
        scheduler->advance(Milliseconds(1));
        // Let the refused attempt come back and schedule the next one.
        QCoreApplication::processEvents();
        ASSERT_TRUE(eventually([&] { return scheduler->pendingCount() >= 1; }));
    }
    standin.setFailure(testing::StandinFailure::none);
    scheduler->advance(Milliseconds(5000));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 2; }));
    EXPECT_TRUE(client->realtime().isConnected());
}

TEST_F(BackendRealtimeTest, AnUnansweredHeartbeatCountsAsALostSocket)
{
    auto feed = watch(QStringLiteral("device_online_events"));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1; }));
    standin.setHeartbeatReplies(false);
    scheduler->advance(RealtimeClient::kHeartbeatInterval);
    ASSERT_TRUE(eventually([&] { return client->realtime().isConnected(); }));
    scheduler->advance(RealtimeClient::kHeartbeatInterval);
    EXPECT_FALSE(client->realtime().isConnected());

    standin.setHeartbeatReplies(true);
    scheduler->advance(RealtimeClient::kReconnectDelays[0]);
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 2; }));
}

TEST_F(BackendRealtimeTest, ARefusedJoinIsAskedAgainWithLongerPausesUntilItHolds)
{
    auto feed = watch(QStringLiteral("late_table"));
    ASSERT_TRUE(eventually([&] { return feed->failures.size() == 1; }));
    // 1 s, then 2 s: each join is refused again while the table is missing.
    for (const Milliseconds wait : {Milliseconds(1000), Milliseconds(2000)}) {
        SCOPED_TRACE(wait.count());
        const auto before = feed->failures.size();
        scheduler->advance(wait - Milliseconds(1));
        QCoreApplication::processEvents();
        EXPECT_EQ(feed->failures.size(), before);
        scheduler->advance(Milliseconds(1));
        ASSERT_TRUE(eventually([&] { return feed->failures.size() == before + 1; }));
    }
    standin.defineTable(QStringLiteral("late_table"), testing::StandinTable{});
    standin.putRow(QStringLiteral("late_table"), json::object{{"id", "first"}});
    scheduler->advance(Milliseconds(5000));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1; }));
    EXPECT_EQ(feed->deliveries.last(), QStringList{QStringLiteral("first")});
    EXPECT_EQ(standin.realtimeChannelCount(), 1);
}

TEST_F(BackendRealtimeTest, AReadThatFailsAfterAReconnectIsTriedAgain)
{
    auto feed = watch(QStringLiteral("device_online_events"));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1; }));
    standin.setFailure(testing::StandinFailure::serverError, "/rest/v1/device_online_events");
    standin.dropRealtimeConnections();
    ASSERT_TRUE(eventually([&] { return !client->realtime().isConnected(); }));
    standin.putRow(QStringLiteral("device_online_events"), json::object{{"id", "while-away"}, {"user_id", toJsonString(userId)}});

    scheduler->advance(RealtimeClient::kReconnectDelays[0]);
    ASSERT_TRUE(eventually([&] { return feed->failures.size() == 1; }));
    scheduler->advance(Milliseconds(1000));
    ASSERT_TRUE(eventually([&] { return feed->failures.size() == 2; }));
    EXPECT_EQ(feed->deliveries.size(), 1);

    standin.setFailure(testing::StandinFailure::none);
    scheduler->advance(Milliseconds(2000));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 2; }));
    EXPECT_EQ(feed->deliveries.last(), QStringList{QStringLiteral("while-away")});
    // And it goes on hearing changes.
    standin.putRow(QStringLiteral("device_online_events"), json::object{{"id", "after"}, {"user_id", toJsonString(userId)}});
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 3; }));
}

TEST_F(BackendRealtimeTest, AChannelTheServiceEndsIsJoinedAgainAndCatchesUp)
{
    auto feed = watch(QStringLiteral("device_online_events"));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1; }));
    int rows = 0;
    for (const char* event : {"phx_error", "phx_close", "system"}) {
        SCOPED_TRACE(event);
        const auto failuresBefore = feed->failures.size();
        const auto deliveriesBefore = feed->deliveries.size();
        standin.interruptRealtimeChannels(QStringLiteral("device_online_events"), event);
        ASSERT_TRUE(eventually([&] { return feed->failures.size() == failuresBefore + 1; }));
        EXPECT_EQ(standin.realtimeChannelCount(), 0);
        standin.putRow(QStringLiteral("device_online_events"), json::object{{"id", toJsonString(QString::number(++rows))}, {"user_id", toJsonString(userId)}});

        // Each channel joined again that holds starts its pauses afresh.
        scheduler->advance(RealtimeClient::kReconnectDelays[0]);
        ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == deliveriesBefore + 1; }));
        EXPECT_EQ(feed->deliveries.last().size(), rows);
        EXPECT_EQ(standin.realtimeChannelCount(), 1);
    }
    EXPECT_TRUE(client->realtime().isConnected()) << "the socket itself was never dropped";
}

TEST_F(BackendRealtimeTest, ClosingTheLastFeedLeavesItsChannelAndClosesTheSocket)
{
    auto first = watch(QStringLiteral("app_config"));
    auto second = watch(QStringLiteral("app_releases"));
    ASSERT_TRUE(eventually([&] { return standin.realtimeChannelCount() == 2; }));
    EXPECT_EQ(standin.realtimeConnectionCount(), 1) << "all feeds share one socket";
    first.reset();
    ASSERT_TRUE(eventually([&] { return standin.realtimeChannelCount() == 1; }));
    second.reset();
    ASSERT_TRUE(eventually([&] { return standin.realtimeConnectionCount() == 0; }));
}

// The end of the run stops the feed before it ends the requests still
// running: a change that arrives later must not start a read of its own.
TEST_F(BackendRealtimeTest, AStoppedFeedHearsNoMoreAndNeitherReconnectsNorOpensAgain)
{
    auto feed = watch(QStringLiteral("device_online_events"));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1 && standin.realtimeConnectionCount() == 1; }));

    client->realtime().stop();
    ASSERT_TRUE(eventually([&] { return standin.realtimeConnectionCount() == 0; }));
    standin.putRow(QStringLiteral("device_online_events"), json::object{{"id", "late"}, {"user_id", toJsonString(userId)}});
    for (const Milliseconds wait : RealtimeClient::kReconnectDelays) scheduler->advance(wait);
    auto later = watch(QStringLiteral("app_config"));
    QTest::qWait(200);
    EXPECT_EQ(feed->deliveries.size(), 1);
    EXPECT_TRUE(later->deliveries.isEmpty());
    EXPECT_EQ(standin.realtimeConnectionCount(), 0);
    EXPECT_FALSE(client->realtime().isConnected());
}

TEST_F(BackendRealtimeTest, ARefreshedTokenReachesTheJoinedChannels)
{
    auto feed = watch(QStringLiteral("device_online_events"));
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 1; }));
    // The channel was joined with the first token; once that has run out,
    // deliveries go on only because the channel was handed the new one.
    clock->advance(std::chrono::hours(1) + std::chrono::seconds(1));
    runTask(client->auth().refreshSession());
    ASSERT_TRUE(eventually([&] { return standin.realtimeTokenUpdateCount() == 1; }));
    standin.putRow(QStringLiteral("device_online_events"), json::object{{"id", "late"}, {"user_id", toJsonString(userId)}});
    ASSERT_TRUE(eventually([&] { return feed->deliveries.size() == 2; }));
}

} // namespace
} // namespace tavelin

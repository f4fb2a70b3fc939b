/*
 * Follows the remote play controller through whole sends, from the request to the phase, message
 * and analytics events at the end, and checks how it keeps its list of TVs current. A send passes
 * through sending and waiting to started or failed, and settle() brings the controller back to
 * idle. The list grows through the online feed and through a read at a fixed interval. Timed
 * behaviour is tested by moving the scheduler to just before a limit and then onto it, with
 * world.settle() letting pending work finish in between. A send that cannot end until the clock
 * moves, or another send arrives, is started detached.
 */
#include "app/core/detached_task.h"
#include "tests/support/remote_play_world.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin::testing {
namespace {

class RemotePlayControllerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.ready()); }

    // A controller started with the TVs it finds.
    std::shared_ptr<RemotePlayController> started(std::size_t tvs)
    {
        // The request log also holds what earlier controllers asked for. Waiting for more than
        // these counts makes the helper work for a second controller in the same test.
        const qsizetype lists = world.standin.requestsTo("/rest/v1/rpc/list_playback_targets").size();
        const qsizetype reads = world.standin.requestsTo("/rest/v1/device_online_events").size();
        auto made = world.makeController();
        made->start();
        // The first list has come, and the online feed has read its rows.
        EXPECT_TRUE(waitUntil([&] {
            // Both are needed: without the list the targets are not known, and until the feed has
            // read its existing rows a TV that comes online could be missed or taken for an old
            // one.
            return world.standin.requestsTo("/rest/v1/rpc/list_playback_targets").size() > lists && world.standin.requestsTo("/rest/v1/device_online_events").size() > reads;
        }));
        // A request is counted when it reaches the service, which is before its reply has changed
        // the state.
        world.settle();
        EXPECT_EQ(made->state().targets.size(), tvs);
        return made;
    }
    RemotePlayWorld world;
};

TEST_F(RemotePlayControllerTest, ATvThatStartsTheFilmEndsTheSendAsStarted)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    auto controller = started(1);
    QList<RemotePlayPhase> phases;
    // Connected after started(), so the state changes from loading the list are not among the
    // recorded phases.
    QObject::connect(controller.get(), &StateHolderBase::stateChanged, [&] { phases.append(controller->state().phase); });

    // The task ends only when the TV has answered, so all three phases are recorded when it
    // returns.
    runTask(controller->send(RemotePlayWorld::film(), controller->state().targets.front()));
    EXPECT_EQ(phases, (QList<RemotePlayPhase>{RemotePlayPhase::sending, RemotePlayPhase::waiting, RemotePlayPhase::started}));
    EXPECT_EQ(world.messages, (QStringList{QStringLiteral("remote_play_sending"), QStringLiteral("remote_play_started")}));
    // One send logs two events: the first tells whether the service took the command, the second
    // what became of it on the TV.
    EXPECT_EQ(world.results(QStringLiteral("remote_play_send")), QStringList{QStringLiteral("sent")});
    EXPECT_EQ(world.results(QStringLiteral("remote_play_result")), QStringList{QStringLiteral("started")});
    EXPECT_EQ(world.analytics->events.first().parameters.value(QStringLiteral("content_type")).toString(), QStringLiteral("movie"));
    ASSERT_EQ(tv->claimed().size(), 1);
    EXPECT_EQ(tv->claimed().first().payload, RemotePlayWorld::film());

    controller->settle();
    EXPECT_EQ(controller->state().phase, RemotePlayPhase::idle);
    EXPECT_EQ(controller->state().targets.size(), 1u) << "settling keeps the TVs";
}

TEST_F(RemotePlayControllerTest, EachReasonOfATvThatCannotPlayHasItsMessage)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    auto controller = started(1);
    struct Case {
        // The reason as the TV gives it. One without a message of its own, such as
        // codec_unsupported, and a missing one both fall back to the generic message.
        std::optional<QString> reason;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{{QStringLiteral("account_not_found"), "remote_play_error_not_found"},
             {QStringLiteral("not_found"), "remote_play_error_not_found"}, {QStringLiteral("disabled"), "remote_play_error_disabled"},
             {QStringLiteral("codec_unsupported"), "remote_play_error_generic"}, {std::nullopt, "remote_play_error_generic"}}) {
        SCOPED_TRACE(c.message);
        world.messages.clear();
        // Has to come before the send, since the TV answers by itself as soon as it has claimed
        // the command.
        tv->answerWith(FakeTv::Answer::fail, c.reason);
        runTask(controller->send(RemotePlayWorld::film(), controller->state().targets.front()));
        EXPECT_EQ(controller->state().phase, RemotePlayPhase::failed);
        EXPECT_EQ(world.messages.last(), QString::fromLatin1(c.message));
        controller->settle();
    }
    // The events are not cleared between the cases, so five sends leave five results. Each says
    // only failed: the reason stays out of the event.
    EXPECT_EQ(world.results(QStringLiteral("remote_play_result")), QStringList(5, QStringLiteral("failed")));
}

TEST_F(RemotePlayControllerTest, ARefusedSendFailsAtOnceWithTheOutcomeItsEventNames)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    auto controller = started(1);
    // Copied, because the controller may replace its list while the cases run.
    const PlaybackTarget target = controller->state().targets.front();
    struct Case {
        const char* name;
        // Runs right before its own case and is not undone. The switch turned off in the third
        // case is still off in the fourth, where the failing request gives the error first, so the
        // order of the cases matters.
        std::function<void()> arrange;
        RemotePlayPayload payload;
        PlaybackTarget target;
        const char* sendResult;
        const char* message;
    };
    PlaybackTarget gone = target;
    // Differs from the real TV in its id only, so the refusal comes from the id.
    gone.deviceId = QStringLiteral("tv-sold-last-week");
    const std::vector<Case> cases = {
        {"another account", [] {}, RemotePlayWorld::film(QStringLiteral("acc-of-nobody")), target, "invalidAccount", "remote_play_error_generic"},
        {"an unknown TV", [] {}, RemotePlayWorld::film(), gone, "noTarget", "remote_play_error_no_tv"},
        {"switched off on the service", [this] { world.standin.putRow(QStringLiteral("app_config"), json::object{{"key", "remote_play_enabled"}, {"value", false}}); },
            RemotePlayWorld::film(), target, "disabled", "remote_play_error_disabled"},
        {"the service down", [this] { world.standin.setFailure(StandinFailure::serverError, "/rest/v1/rpc/send_remote_play"); }, RemotePlayWorld::film(), target, "error",
            "remote_play_error_generic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        runTask(controller->send(c.payload, c.target));
        EXPECT_EQ(controller->state().phase, RemotePlayPhase::failed);
        EXPECT_EQ(world.messages.last(), QString::fromLatin1(c.message));
        EXPECT_EQ(world.results(QStringLiteral("remote_play_send")).last(), QString::fromLatin1(c.sendResult));
        // All four fail before a TV is involved, so the result is send, whatever the outcome was.
        // The event above it names the outcome.
        EXPECT_EQ(world.results(QStringLiteral("remote_play_result")).last(), QStringLiteral("send"));
        controller->settle();
    }
    EXPECT_TRUE(tv->claimed().isEmpty());
    // No address, name or account of the item goes into an event.
    for (const auto& event : world.analytics->events) EXPECT_EQ(event.parameters.keys(), (QStringList{QStringLiteral("content_type"), QStringLiteral("result")}));
}

TEST_F(RemotePlayControllerTest, TooManySendsAMinuteAreRefusedAsRateLimited)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    auto controller = started(1);
    // The clock stands still, so all ten sends fall into one minute and the eleventh goes over the
    // limit.
    for (int i = 0; i < 10; ++i) {
        runTask(controller->send(RemotePlayWorld::film(), controller->state().targets.front()));
        // Checked in each round, so that a limit reached too early is reported with the number of
        // the send that hit it.
        ASSERT_EQ(controller->state().phase, RemotePlayPhase::started) << i;
        controller->settle();
    }
    runTask(controller->send(RemotePlayWorld::film(), controller->state().targets.front()));
    EXPECT_EQ(world.messages.last(), QStringLiteral("remote_play_error_rate"));
    EXPECT_EQ(world.results(QStringLiteral("remote_play_send")).last(), QStringLiteral("rateLimited"));
}

TEST_F(RemotePlayControllerTest, ATvThatStaysSilentEndsTheWaitAfterTwentySeconds)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    tv->answerWith(FakeTv::Answer::silence);
    auto controller = started(1);
    // The silent TV keeps this task open until the clock moves, and the clock is moved further
    // down. Waiting for the task here would never reach that point.
    startDetached(controller->send(RemotePlayWorld::film(), controller->state().targets.front()));
    // The controller has to be waiting before the clock is moved, or the time would pass before
    // its timeout has started.
    ASSERT_TRUE(waitUntil([&] { return controller->state().phase == RemotePlayPhase::waiting && tv->claimed().size() == 1; }));

    // 19900 ms leaves the wait 100 ms short of its end; the later step of 100 ms brings it to
    // exactly 20000 ms.
    world.scheduler->advance(Milliseconds(19900));
    world.settle();
    EXPECT_EQ(controller->state().phase, RemotePlayPhase::waiting);
    EXPECT_TRUE(controller->state().busy());
    startDetached(controller->send(RemotePlayWorld::film(), controller->state().targets.front()));
    EXPECT_EQ(world.results(QStringLiteral("remote_play_send")).size(), 1) << "a second send while busy is ignored";

    world.scheduler->advance(Milliseconds(100));
    ASSERT_TRUE(waitUntil([&] { return controller->state().phase == RemotePlayPhase::failed; }));
    EXPECT_EQ(controller->state().failure, RemotePlayFailureKind::noResponse);
    EXPECT_EQ(world.messages.last(), QStringLiteral("remote_play_error_no_response"));
    // Silence has a result of its own, apart from the failed that a TV reports.
    EXPECT_EQ(world.results(QStringLiteral("remote_play_result")), QStringList{QStringLiteral("no_response")});
}

TEST_F(RemotePlayControllerTest, ASupersededCommandReturnsToIdleWithoutAWord)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    tv->answerWith(FakeTv::Answer::silence);
    auto controller = started(1);
    startDetached(controller->send(RemotePlayWorld::film(), controller->state().targets.front()));
    // The first command must have been claimed before the second is sent, so that it is a received
    // command that gets superseded.
    ASSERT_TRUE(waitUntil([&] { return tv->claimed().size() == 1; }));

    // Another window of this user sends to the same TV.
    auto other = started(1);
    // The TV is still silent, so this second send stays in waiting and adds no message beyond its
    // own sending.
    startDetached(other->send(RemotePlayWorld::film(), other->state().targets.front()));
    ASSERT_TRUE(waitUntil([&] { return controller->state().phase == RemotePlayPhase::idle; }));
    // Both controllers write to the same list of messages. Two entries, both about sending, show
    // that the superseded one ended without telling the user anything.
    EXPECT_EQ(world.messages.count(QStringLiteral("remote_play_sending")), 2);
    EXPECT_EQ(world.messages.size(), 2) << world.messages.join(u',').toStdString();
    EXPECT_EQ(world.results(QStringLiteral("remote_play_result")), QStringList()) << "a superseded send logs no result";
}

TEST_F(RemotePlayControllerTest, TvsComingOnlineAreListedAtOnceFromTheFirstOn)
{
    // Starting without a TV covers the case in which the feed has no earlier rows to compare the
    // first event with.
    auto controller = started(0);
    auto first = world.bringUpTv(QStringLiteral("tv-living-room"));
    ASSERT_TRUE(waitUntil([&] { return controller->state().targets.size() == 1; })) << "the first TV of the account is news too";
    auto second = world.bringUpTv(QStringLiteral("tv-bedroom"));
    ASSERT_TRUE(waitUntil([&] { return controller->state().targets.size() == 2; }));
    EXPECT_EQ(controller->state().targets[1].deviceId, QStringLiteral("tv-bedroom"));
}

TEST_F(RemotePlayControllerTest, ABrokenOnlineFeedIsHeardAgainThirtySecondsLater)
{
    auto first = world.bringUpTv(QStringLiteral("tv-living-room"));
    auto controller = started(1);
    // Breaks only the channels on the online events table; the feed on which the TV hears of its
    // commands stays open.
    world.standin.interruptRealtimeChannels(RemotePlayApi::kOnlineEventsTable, "phx_error");
    ASSERT_TRUE(waitUntil([&] { return world.standin.realtimeChannelCount() == 1; })) << "only the TV's own feed is left";
    world.settle();

    // Comes up while the controller's feed is down, so its online event reaches nobody. It also
    // opens a feed of its own, which counts among the channels below.
    auto second = world.bringUpTv(QStringLiteral("tv-bedroom"));
    world.settle();
    // One second short of the thirty, and also well before the regular read at 45 seconds, which
    // would find the new TV without any feed.
    world.scheduler->advance(Milliseconds(29000));
    world.settle();
    EXPECT_EQ(controller->state().targets.size(), 1u) << "nobody listens while the feed is down";

    world.scheduler->advance(Milliseconds(1000));
    // Two channels belong to the two TVs, so a third means that the controller is listening again.
    ASSERT_TRUE(waitUntil([&] { return world.standin.realtimeChannelCount() >= 3; })) << world.standin.realtimeChannelCount();
    world.settle();
    auto third = world.bringUpTv(QStringLiteral("tv-kitchen"));
    // Three and not two: the TV that was missed during the break is listed as well. The clock
    // stands at 30 seconds, so the regular read has no part in it.
    ASSERT_TRUE(waitUntil([&] { return controller->state().targets.size() == 3; })) << controller->state().targets.size();
}

TEST_F(RemotePlayControllerTest, TheTvListIsReadAgainEveryFortyFiveSeconds)
{
    auto controller = started(0);
    // A TV the service lists without an online event.
    world.standin.putRow(QStringLiteral("remote_play_devices"), json::object{{"device_id", "tv-quiet"}, {"user_id", toJsonString(world.userId)}, {"os", nullptr},
        {"last_seen_at", "2026-03-01T20:00:00.000000Z"}, {"created_at", "2026-03-01T20:00:00.000000Z"}});
    // One second before the interval ends; the step of 1000 ms below completes the 45 seconds.
    world.scheduler->advance(Milliseconds(44000));
    world.settle();
    EXPECT_TRUE(controller->state().targets.empty());
    world.scheduler->advance(Milliseconds(1000));
    ASSERT_TRUE(waitUntil([&] { return controller->state().targets.size() == 1; }));

    // Closed, it reads nothing more and publishes nothing.
    controller->close();
    world.standin.putRow(QStringLiteral("remote_play_devices"), json::object{{"device_id", "tv-later"}, {"user_id", toJsonString(world.userId)}, {"os", nullptr},
        {"last_seen_at", "2026-03-01T20:00:00.000000Z"}, {"created_at", "2026-03-01T20:01:00.000000Z"}});
    // Empties the log, so that the check below sees only requests made after closing.
    world.standin.clearRequests();
    // A full interval, in which an open controller would have read the list once more.
    world.scheduler->advance(Milliseconds(45000));
    world.settle();
    EXPECT_TRUE(world.standin.requestsTo("/rest/v1/rpc/list_playback_targets").isEmpty());
    // The table now holds two TVs for this user, so a count of one shows that the closed
    // controller kept its last state.
    EXPECT_EQ(controller->state().targets.size(), 1u);
}

} // namespace
} // namespace tavelin::testing

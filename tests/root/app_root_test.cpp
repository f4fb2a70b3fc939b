/*
 * Exercises AppRoot from its creation through the first frame to its destruction, with a test
 * backend for the network and a scheduler that moves only when a test advances it. Tests arrange
 * links, gate state or backend rows on a fresh RootFixture, build the root with makeRoot and read
 * the outcome from the navigation stack, the requests the backend recorded or the process-wide
 * feature flags. Order matters: whatever the root has to find at creation must be set before
 * makeRoot, and the first route appears only with frameReady. Results that arrive through the
 * event loop are awaited with waitUntil, timed ones by advancing the scheduler.
 */
#include "app/kit/config/feature_flags.h"
#include "app/kit/navigation/route_change_notifier.h"
#include "app/kit/pages/screen_time_tracker.h"
#include "tests/root/root_fixture.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;
using testing::waitUntil;

class AppRootTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
    // backend that did not start.
    void SetUp() override { ASSERT_TRUE(root.standinStarted); }
    // The flags are a singleton and outlive the fixture; without the reset, a feature switched off
    // in one test would still be off in the next.
    void TearDown() override { FeatureFlags::instance().reset(); }

    testing::RootFixture root;
};

TEST_F(AppRootTest, TheFrameShowsTheFirstRouteAndTheConnectivityCheckRunsAtOnce)
{
    // Has to come before makeRoot: the offline state is expected right after creation, without a
    // turn of the event loop in between.
    root.links->links = {LinkKind::none};
    auto appRoot = root.makeRoot(QStringLiteral("home"));
    EXPECT_FALSE(appRoot->isOnline()) << "the model was created with the root and checked at once";
    EXPECT_TRUE(root.shell.navigation->routeNames().isEmpty()) << "no route before the frame is up";
    appRoot->frameReady();
    // The repeated call must change nothing; a second push would leave two home entries and fail
    // the comparison below.
    appRoot->frameReady();
    EXPECT_EQ(root.shell.navigation->routeNames(), QStringList{QStringLiteral("home")});
    EXPECT_EQ(AppRoot::current(), appRoot.get());
    appRoot.reset();
    EXPECT_EQ(AppRoot::current(), nullptr);
}

TEST_F(AppRootTest, TheRemotePlayReceiverComesWithTheRootNeverStartsAndClosesWithIt)
{
    const QString email = QStringLiteral("ada@example.com");
    root.standin.addUser(email, QStringLiteral("pw"));
    // Signed in on purpose: without a session, the missing requests further down would prove
    // little about the receiver.
    runTask(root.client->auth().signInWithPassword(email, QStringLiteral("pw")));
    auto appRoot = root.makeRoot(QStringLiteral("home"));
    // Holding a shared pointer keeps the receiver alive after the root is gone, so its closed
    // state can still be asked at the end.
    const std::shared_ptr<RemotePlayReceiver> receiver = appRoot->remotePlayReceiver();
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver, ServiceLocator::instance().get<RemotePlayReceiver>()) << "one for the run";
    appRoot->frameReady();
    // Two clocks are in play. The advance runs a minute of scheduler time, and the real wait of
    // 200 ms then lets requests started by it reach the backend before their absence is checked.
    root.shell.scheduler->advance(Milliseconds(60000));
    QTest::qWait(200);
    EXPECT_FALSE(receiver->isClosed());
    EXPECT_TRUE(root.standin.calls(QStringLiteral("claim_remote_play")).isEmpty()) << "the desktop claims nothing";
    EXPECT_TRUE(root.standin.requestsTo("/rest/v1/remote_play_commands").isEmpty()) << "nor does it read the commands addressed to it";

    appRoot.reset();
    EXPECT_TRUE(receiver->isClosed());
}

TEST_F(AppRootTest, ComingBackOnlineFetchesTheConfigurationAgain)
{
    root.links->links = {LinkKind::none};
    auto appRoot = root.makeRoot(QStringLiteral("home"));
    // Records the value at every signal, so a repeated notification or a wrong order fails the
    // list comparison, not just a wrong final state.
    QList<bool> online;
    QObject::connect(appRoot.get(), &AppRoot::onlineChanged, [&] { online.append(appRoot->isOnline()); });
    ASSERT_FALSE(appRoot->isOnline());
    EXPECT_TRUE(root.standin.calls(QStringLiteral("get_app_runtime_config")).isEmpty());

    // Written while offline and before any configuration was requested, so the notice can reach
    // the gate only through the fetch that the return triggers. An empty object is already enough
    // to count as a notice.
    root.standin.putRow(QStringLiteral("app_config"), json::object{{"key", "maintenance"}, {"value", json::object()}});
    root.links->change({LinkKind::wifi});
    ASSERT_TRUE(waitUntil([&] { return appRoot->isOnline(); }));
    ASSERT_TRUE(waitUntil([&] { return root.gate->state().envelope.maintenance.has_value(); }));
    EXPECT_EQ(root.standin.calls(QStringLiteral("get_app_runtime_config")).size(), 1);
    EXPECT_EQ(online, (QList<bool>{true}));

    // Going offline asks for nothing; the next return asks once more.
    root.links->change({LinkKind::none});
    ASSERT_TRUE(waitUntil([&] { return !appRoot->isOnline(); }));
    root.links->change({LinkKind::ethernet});
    ASSERT_TRUE(waitUntil([&] { return appRoot->isOnline(); }));
    // Waiting for at least 2 instead of exactly 2 lets a surplus request end the wait and fail on
    // the exact count below. The loading check makes sure the count is read after the fetch has
    // settled.
    ASSERT_TRUE(waitUntil([&] { return root.standin.calls(QStringLiteral("get_app_runtime_config")).size() >= 2 && !root.gate->state().isLoading; }));
    EXPECT_EQ(root.standin.calls(QStringLiteral("get_app_runtime_config")).size(), 2);
    EXPECT_EQ(online, (QList<bool>{true, false, true}));
}

TEST_F(AppRootTest, BlockingFollowsTheServiceBothWays)
{
    auto appRoot = root.makeRoot(QStringLiteral("home"));
    appRoot->frameReady();
    // A second page on the stack, so that blocking has to clear more than the first route.
    root.shell.navigation->pushRoute(QStringLiteral("player"));
    runTask(root.gate->start());
    // The change below is meant to arrive as a live event. Both channels must be up and the first
    // fetch finished, or the row could be missed or be picked up by that fetch instead.
    ASSERT_TRUE(waitUntil([&] { return root.standin.realtimeChannelCount() == 2 && !root.gate->state().isLoading; }));

    root.standin.putRow(QStringLiteral("app_config"), json::object{{"key", "maintenance"}, {"value", json::object{{"title", json::object{{"en", "x"}}}}}});
    ASSERT_TRUE(waitUntil([&] { return root.shell.navigation->routeNames() == QStringList{QStringLiteral("app-gate")}; }));

    // Nobody is signed in: leaving the gate leads to the sign-in, not home.
    root.standin.putRow(QStringLiteral("app_config"), json::object{{"key", "maintenance"}, {"value", nullptr}});
    ASSERT_TRUE(waitUntil([&] { return root.shell.navigation->routeNames() == QStringList{QStringLiteral("login")}; }));
}

TEST_F(AppRootTest, TheFirstFrameCatchesUpWithAConfigurationThatChangedSinceStartUp)
{
    // Published before the root exists, so no change notification can tell the root about it; it
    // has to look at the gate's current state when the frame comes up.
    root.publish([](AppGateState& s) { s.envelope.update.status = AppUpdateStatus::required; });
    auto appRoot = root.makeRoot(QStringLiteral("home"));
    appRoot->frameReady();
    EXPECT_EQ(root.shell.navigation->routeNames(), QStringList{QStringLiteral("app-gate")});
    // The first root must be gone before the status changes back, so that only the second one can
    // react.
    appRoot.reset();

    root.shell.navigation->goAsRootRoute(QStringLiteral("home"));
    root.publish([](AppGateState& s) { s.envelope.update.status = AppUpdateStatus::none; });
    // The opposite case: the root is handed app-gate although nothing blocks any more. The guest
    // session makes the way out differ from the sign-in page that a signed-out user would get.
    root.session->guest = Result<bool>::success(true);
    auto second = root.makeRoot(QStringLiteral("app-gate"));
    second->frameReady();
    ASSERT_TRUE(waitUntil([&] { return root.shell.navigation->routeNames() == QStringList{QStringLiteral("account-management")}; }));
}

TEST_F(AppRootTest, ANewlyReadConfigurationReappliesTheSwitchesALoadingFlipDoesNot)
{
    auto crash = std::make_shared<testing::RecordingCrashReporter>();
    // Registered before makeRoot so that the root finds this reporter. Writes of the feature_flags
    // key serve as the count of how often the switches were applied.
    ServiceLocator::instance().registerSingleton<CrashReporter>(crash);
    auto appRoot = root.makeRoot(QStringLiteral("home"));
    // Building the root may write the key too; subtracting that baseline makes applied() start at
    // 0.
    const qsizetype atBuild = crash->customKeyOrder.count(QStringLiteral("feature_flags"));
    const auto applied = [&] { return crash->customKeyOrder.count(QStringLiteral("feature_flags")) - atBuild; };

    root.publish([](AppGateState& s) { s.isLoading = true; });
    root.publish([](AppGateState& s) { s.isLoading = false; });
    EXPECT_EQ(applied(), 0);

    const auto flags = std::make_shared<const json::object>(json::object{{"m3u_mode_enabled", false}});
    root.publish([&](AppGateState& s) { s.envelope.flagMap = flags; });
    EXPECT_EQ(applied(), 1);
    EXPECT_FALSE(FeatureFlags::instance().m3uModeEnabled());
    // Only the announcement changed, but the map is a new one (a new reply).
    root.publish([&](AppGateState& s) {
        // Same switches behind a different pointer, and the count still rises from 1 to 2: a new
        // map is recognised by its identity, not by comparing its contents.
        s.envelope.flagMap = std::make_shared<const json::object>(*flags);
        s.envelope.announcement = Announcement();
        s.envelope.announcement->id = QStringLiteral("n");
    });
    EXPECT_EQ(applied(), 2);
    root.publish([](AppGateState& s) { s.seenAnnouncementId = QStringLiteral("n"); });
    EXPECT_EQ(applied(), 2) << "a copy of the same envelope applies nothing";
}

// Start-up applies the switches the gate holds as it starts (the saved
// ones); the fetch the gate starts then may end before the root is built,
// and what it brought must switch the features all the same.
TEST_F(AppRootTest, SwitchesFetchedDuringStartUpAreAppliedWhenTheRootIsBuilt)
{
    ServiceLocator& locator = ServiceLocator::instance();
    locator.registerSingleton<SecureKeyValueStore>(root.keychain);
    root.standin.putRow(QStringLiteral("app_config"), json::object{{"key", "support_enabled"}, {"value", false}});
    root.standin.putRow(QStringLiteral("app_config"), json::object{{"key", "analytics_enabled"}, {"value", false}});
    runTask(root.gate->start());
    // Plays the start-up step with the state the gate has at this moment, before the fetched
    // switches are in; the assertion that follows depends on that.
    applyRemoteConfig(root.gate->state(), locator);
    ASSERT_TRUE(FeatureFlags::instance().supportEnabled()) << "nothing was saved before";
    // From here the gate already holds false while FeatureFlags still says true, because no root
    // is there to carry the change over. Closing that gap is what makeRoot is tested for.
    ASSERT_TRUE(waitUntil([&] { return !readRemoteBool(root.gate->state().envelope.flags(), QStringLiteral("support_enabled")); }));
    auto analytics = std::make_shared<testing::RecordingAnalytics>();
    locator.registerSingleton<AnalyticsService>(analytics);
    locator.registerSingleton<ScreenTimeTracker>(std::make_shared<ScreenTimeTracker>(analytics, root.shell.lifecycle));

    auto appRoot = root.makeRoot(QStringLiteral("home"));
    EXPECT_FALSE(FeatureFlags::instance().supportEnabled());
    EXPECT_FALSE(FeatureFlags::instance().analyticsEnabled());
    // The optional stays empty until collection is set for the first time, so this waits for a
    // real call and cannot mistake a default for an answer.
    ASSERT_TRUE(waitUntil([&] { return analytics->collectionEnabled.has_value(); }));
    EXPECT_FALSE(*analytics->collectionEnabled) << "analytics follows the service's switch";
}

TEST_F(AppRootTest, TheSplashWaitsFadesAndIsGoneFor620Milliseconds)
{
    auto appRoot = root.makeRoot(QStringLiteral("home"));
    SplashOverlayState* splash = appRoot->splash();
    EXPECT_FALSE(splash->imageRequested());
    appRoot->frameReady();
    EXPECT_TRUE(splash->imageRequested());
    // The 620 ms are 300 ms of waiting plus 320 ms of fading. Each edge is checked from both
    // sides: 299 and 300 for the start, 619 and 620 for the end.
    root.shell.scheduler->advance(Milliseconds(299));
    EXPECT_FALSE(splash->fadeBegun());
    root.shell.scheduler->advance(Milliseconds(1));
    EXPECT_TRUE(splash->fadeBegun());
    EXPECT_EQ(splash->fadeMs(), 320);
    root.shell.scheduler->advance(Milliseconds(319));
    EXPECT_FALSE(splash->fadeEnded());
    root.shell.scheduler->advance(Milliseconds(1));
    EXPECT_TRUE(splash->fadeEnded());
}

} // namespace
} // namespace tavelin

/*
 * Tests the connectivity monitor, the reachability probe it uses and the model on top of them
 * against a real loopback HTTP server. A test sets the links and a status per path, starts a
 * check, and then reads the online state, the published changes, the request count and whether a
 * retry is pending. Requests travel over real sockets, so their effects are awaited with
 * waitUntil, while time-outs and retries come due when the test advances the manual scheduler. The
 * server handlers look up the status when a request arrives, so an answer must be set before the
 * request it is meant for.
 */
#include "app/core/detached_task.h"
#include "app/kit/connectivity/connectivity_model.h"
#include "app/kit/connectivity/connectivity_monitor.h"
#include "app/kit/connectivity/reachability_probe.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "tests/support/end_running_requests.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/qt_messages.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_http_server.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::ScriptedResponse;
using testing::runTask;
using testing::waitUntil;

// Links as a test sets them.
class FakeLinkSource final : public LinkSource {
public:
    QList<LinkKind> currentLinks() override
    {
        // Counted before the throw, so a failing query is counted too.
        ++queries;
        if (failing) throw AppError(QStringLiteral("link query failed"));
        return links;
    }
    void change(QList<LinkKind> next)
    {
        // Stored before the signal goes out, so a slot that asks currentLinks() during the
        // emission already sees the new list. The signal is sent even for an equal list, which
        // lets a test deliver a duplicate.
        links = std::move(next);
        Q_EMIT linksChanged(links);
    }

    QList<LinkKind> links{LinkKind::wifi};
    bool failing = false;
    int queries = 0;
};

// One loopback server answers both probe targets; each target is scripted
// on its own ("stall" reads the request and never answers).
class ConnectivityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to listen first, because its base URL goes into the probe targets below.
        ASSERT_TRUE(server.listen());
        for (const QByteArray path : {QByteArray("/auth/v1/health"), QByteArray("/rest/v1/")}) {
            // The path is copied because the loop variable is gone when a request arrives. The
            // status is read through this at that moment, so answer() can change it in the middle
            // of a test.
            server.on(path, [this, path](const testing::RecordedRequest&) {
                // A path without an entry answers 200. The value 0 is no HTTP status and stands
                // for a target that stalls.
                const int status = statusOf.value(path, 200);
                if (status == 0) {
                    ScriptedResponse stalled;
                    stalled.neverRespond = true;
                    return stalled;
                }
                return ScriptedResponse::json(R"({"message": "whatever"})", status);
            });
        }
        // The slash added to the base URL must not show up in the targets: a path starting with
        // two slashes would match neither handler.
        monitor = std::make_shared<ConnectivityMonitor>(
            std::make_shared<ReachabilityProbe>(ReachabilityProbe::targetsFor(server.baseUrl() + QStringLiteral("/")), scheduler), links, scheduler);
        QObject::connect(monitor.get(), &ConnectivityMonitor::onlineChanged, [this](bool online) { published.append(online); });
    }

    // TearDown runs before the fixture's members are destroyed, so requests are ended while the
    // server and the scheduler still exist.
    void TearDown() override { testing::endRunningRequests(); }

    void answer(int health, int rest)
    {
        statusOf["/auth/v1/health"] = health;
        statusOf["/rest/v1/"] = rest;
    }
    // Counts requests that reached the server since the start or the last clearRequests(), stalled
    // ones included. A check with two targets normally adds 2, and a check that ends without a
    // link adds 0.
    int probes() const { return server.requestCount("/auth/v1/health") + server.requestCount("/rest/v1/"); }
    // Runs one check while moving time on, until it has ended.
    void check(Milliseconds advanceBy = Milliseconds(0))
    {
        bool done = false;
        // The lambda is kept in a variable because the coroutine reaches its captures through the
        // lambda object, which therefore has to live until the coroutine has ended.
        auto run = [&]() -> QCoro::Task<> {
            co_await monitor->recheck();
            done = true;
        };
        startDetached(run());
        if (advanceBy.count() > 0) {
            // Time moves on once both requests are in flight, so that it is their time-out that
            // passes. The count is cumulative, so the wait fits a first check, which is how
            // callers that pass a time use it; done covers a check that ends without requests.
            ASSERT_TRUE(waitUntil([&] { return probes() >= 2 || done; }));
            scheduler->advance(advanceBy);
        }
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    testing::ScriptedHttpServer server;
    // Path to status: a missing entry means 200, and 0 means no answer.
    QHash<QByteArray, int> statusOf;
    // Declared before the scheduler, whose initialiser uses it; members are initialised in the
    // order of their declaration.
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    std::shared_ptr<testing::ManualScheduler> scheduler = std::make_shared<testing::ManualScheduler>(clock);
    std::shared_ptr<FakeLinkSource> links = std::make_shared<FakeLinkSource>();
    std::shared_ptr<ConnectivityMonitor> monitor;
    // The values of onlineChanged in the order they came, so an unwanted extra change shows up as
    // well as a missing one.
    QList<bool> published;
};

TEST_F(ConnectivityTest, WithoutALinkTheAppIsOfflineAtOnceWithoutARequestOrARetry)
{
    // Set directly and not through change(), so that no signal starts a second check beside the
    // one check() runs.
    links->links = {LinkKind::none};
    check();
    EXPECT_FALSE(monitor->isOnline());
    EXPECT_EQ(published, QList<bool>{false});
    EXPECT_EQ(probes(), 0);
    EXPECT_FALSE(monitor->hasPendingRetry());
}

TEST_F(ConnectivityTest, ALinkWithoutAnAnswerWithinFourSecondsIsOfflineAndChecksAgainAfterFifteen)
{
    // Both targets stall, so the check can end only by the time-out at 4000 ms. The retry is due
    // 15000 ms later: advancing by 14999 sends nothing, and 1 more starts it. The answers are then
    // 503 and 401, and both still prove that the service can be reached.
    answer(0, 0);
    check(Milliseconds(4000));
    EXPECT_FALSE(monitor->isOnline());
    EXPECT_TRUE(monitor->hasPendingRetry());
    const int before = probes();

    // The service comes back; the retry finds it.
    answer(503, 401);
    scheduler->advance(Milliseconds(14999));
    EXPECT_EQ(probes(), before);
    scheduler->advance(Milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return monitor->isOnline(); }));
    EXPECT_EQ(published, (QList<bool>{false, true})) << "any status counts as an answer";
    EXPECT_FALSE(monitor->hasPendingRetry());
}

TEST_F(ConnectivityTest, OneTargetTimingOutAndTheOtherAnsweringNotFoundIsOnline)
{
    // Going offline first makes the later success visible as a change, since the monitor starts
    // online.
    links->links = {LinkKind::none};
    check();
    links->links = {LinkKind::ethernet};
    answer(0, 404);
    // No time is advanced, so the stalled target cannot time out and the check can end only
    // through the 404 of the other one.
    check();
    EXPECT_TRUE(monitor->isOnline()) << "the first answer decides, without waiting for the slow target";
    EXPECT_EQ(published, (QList<bool>{false, true}));
    // The check may end before the stalled target's request has arrived, so both are awaited
    // before their headers are looked at.
    ASSERT_TRUE(waitUntil([&] { return probes() == 2; }));
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, QByteArray("HEAD"));
        EXPECT_FALSE(request.hasHeader("apikey"));
        EXPECT_FALSE(request.hasHeader("Authorization"));
    }
}

TEST_F(ConnectivityTest, ALinkChangeCancelsThePendingRetryAndChecksAtOnce)
{
    answer(0, 0);
    check(Milliseconds(4000));
    ASSERT_TRUE(monitor->hasPendingRetry());
    answer(200, 200);
    links->change({LinkKind::ethernet});
    // Read straight after the signal, before the event loop runs again: the retry is dropped when
    // the change arrives, not when the new check ends.
    EXPECT_FALSE(monitor->hasPendingRetry());
    ASSERT_TRUE(waitUntil([&] { return monitor->isOnline(); }));
    // The first answer decides; the other target's probe of the same check
    // may reach the server only after it. Two checks of two targets each.
    ASSERT_TRUE(waitUntil([&] { return probes() == 4; }));
    const int afterCheck = probes();
    // 20000 ms is past the 15000 ms of the old retry, so it would have come due here if it were
    // still scheduled.
    scheduler->advance(Milliseconds(20000));
    // A wrongly sent request would need real time to reach the server, and without this pause the
    // count could be read too early.
    QTest::qWait(50);
    EXPECT_EQ(probes(), afterCheck) << "the cancelled retry never runs";

    // An equal list delivered again is no change.
    const int queries = links->queries;
    links->change({LinkKind::ethernet});
    // A check asks the source for its links, so an unchanged counter shows that none was started.
    EXPECT_EQ(links->queries, queries);
}

TEST_F(ConnectivityTest, OfTwoQuickLinkChangesOnlyTheSecondPublishes)
{
    links->links = {LinkKind::none};
    check();
    answer(0, 0);
    links->change({LinkKind::wifi});
    // Both requests must have arrived while the status is still 0; otherwise the first check could
    // pick up the 200 set next and would not stall.
    ASSERT_TRUE(waitUntil([&] { return probes() == 2; }));
    answer(200, 200);
    links->change({LinkKind::ethernet});
    ASSERT_TRUE(waitUntil([&] { return monitor->isOnline(); }));
    // The first check's probes time out now; it was overtaken.
    scheduler->advance(Milliseconds(4000));
    // Gives the overtaken check time to finish. If it still published, a second false would follow
    // in the list, and its failure would leave a retry pending.
    QTest::qWait(100);
    EXPECT_TRUE(monitor->isOnline());
    EXPECT_EQ(published, (QList<bool>{false, true}));
    EXPECT_FALSE(monitor->hasPendingRetry()) << "an overtaken check schedules nothing";
}

TEST_F(ConnectivityTest, AFailingLinkQueryLeavesTheCheckUndone)
{
    links->failing = true;
    // check() sees its flag set only if recheck() returns normally, so this also shows that the
    // error from the link query does not escape. The state stays as it was before, which is
    // online.
    check();
    EXPECT_TRUE(monitor->isOnline());
    EXPECT_TRUE(published.isEmpty());
    EXPECT_FALSE(monitor->hasPendingRetry());
    EXPECT_EQ(probes(), 0);
}

TEST_F(ConnectivityTest, ProbeTargetsAndTheEmptyList)
{
    // Both trailing slashes are dropped before the paths are added, and the health target comes
    // first.
    EXPECT_EQ(ReachabilityProbe::targetsFor(QStringLiteral("https://svc.example//")),
        (QStringList{QStringLiteral("https://svc.example/auth/v1/health"), QStringLiteral("https://svc.example/rest/v1/")}));
    // Without a base address there is no target, and a probe without targets reports reachable.
    EXPECT_TRUE(ReachabilityProbe::targetsFor(QString()).isEmpty());
    ReachabilityProbe nothing({}, scheduler);
    EXPECT_TRUE(runTask(nothing.call())) << "nothing to ask counts as reachable";
    // A refused connection is an error, not an answer.
    ReachabilityProbe refused({QStringLiteral("http://127.0.0.1:9/auth/v1/health")}, scheduler);
    // The scheduler is not advanced here, so the false result comes from the refused connection
    // and not from a time-out.
    EXPECT_FALSE(runTask(refused.call()));
}

TEST_F(ConnectivityTest, TheModelChecksOnCreationAndOnEveryResumeAndStopsWhenClosed)
{
    auto lifecycle = std::make_shared<AppLifecycleObserver>(true);
    links->links = {LinkKind::none};
    QList<bool> states;
    ConnectivityModel model(monitor, lifecycle);
    // Connected once the model is already offline, so the list holds only what the resume brings.
    QObject::connect(&model, &StateHolderBase::stateChanged, [&] { states.append(model.isOnline()); });
    ASSERT_TRUE(waitUntil([&] { return !model.isOnline(); })) << "starts online, the check at creation finds no link";

    links->links = {LinkKind::wifi};
    answer(200, 200);
    // A resume is a step from inactive to active, so both states are set in turn.
    lifecycle->setApplicationState(Qt::ApplicationInactive);
    lifecycle->setApplicationState(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return model.isOnline(); }));
    EXPECT_EQ(states, QList<bool>{true}) << "connected after the offline state";

    model.close();
    links->links = {LinkKind::none};
    const int queries = links->queries;
    lifecycle->setApplicationState(Qt::ApplicationInactive);
    lifecycle->setApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(links->queries, queries) << "the resume hook is gone";
    // The monitor outlives the closed model and still runs its check, which finds no link; the
    // model keeps its last state.
    runTask(monitor->recheck());
    EXPECT_TRUE(model.isOnline()) << "a closed model publishes nothing";
}

// Each way a target can answer, alone and beside each other, while Qt's own
// messages are heard: a reply ended early once its status is known must not
// be failed a second time ("this method must only be called once").
TEST_F(ConnectivityTest, NoRequestOfAProbeIsEndedTwiceWhateverTheTargetsAnswer)
{
    // A status, or how the target fails to give one.
    constexpr int stalls = 0;
    // Negative values cannot clash with a status. The server acts on a reset, while a refusal is
    // made by pointing the target at a closed port.
    constexpr int resets = -1;
    constexpr int refuses = -2;
    struct Case {
        const char* name;
        int health;
        int rest;
        bool reachable;
    };
    // One target that gives a status is enough for true, whatever the other does; false needs both
    // to fail.
    const Case cases[] = {
        {"both answer", 200, 200, true},
        {"not found and unauthorised", 404, 401, true},
        {"server errors", 503, 500, true},
        {"one resets", resets, 404, true},
        {"one refuses", 403, refuses, true},
        {"one stalls", stalls, 404, true},
        {"both reset", resets, resets, false},
        {"reset and refused", resets, refuses, false},
        {"both stall", stalls, stalls, false},
    };
    // These handlers take the place of those from SetUp, which know stalls but not resets.
    for (const QByteArray path : {QByteArray("/auth/v1/health"), QByteArray("/rest/v1/")}) {
        server.on(path, [this, path](const testing::RecordedRequest&) {
            const int status = statusOf.value(path, 200);
            // For 0 and -1 the status is raised to 200 just to build a valid response; the flags
            // set below then keep it from being sent.
            ScriptedResponse response = ScriptedResponse::json(R"({"message": "whatever"})", std::max(status, 200));
            response.neverRespond = status == stalls;
            response.resetWithoutReply = status == resets;
            return response;
        });
    }
    // Listening first yields a real port; once the server has stopped, connections to that port
    // are refused.
    testing::ScriptedHttpServer closed;
    ASSERT_TRUE(closed.listen());
    closed.stopListening();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.health, c.rest);
        // Starts the count anew, so that probes() speaks of this case alone.
        server.clearRequests();
        testing::QtMessages messages;
        const QStringList targets = ReachabilityProbe::targetsFor(server.baseUrl());
        const QStringList refusedTargets = ReachabilityProbe::targetsFor(closed.baseUrl());
        // Index 0 is the health target and index 1 the other, matching the order of targetsFor().
        ReachabilityProbe probe({c.health == refuses ? refusedTargets[0] : targets[0], c.rest == refuses ? refusedTargets[1] : targets[1]}, scheduler);
        // A refused target never reaches the server. For "one refuses" this gives 1, for "both
        // answer" 2.
        const int reaching = (c.health != refuses) + (c.rest != refuses);
        bool done = false;
        bool reachable = false;
        auto run = [&]() -> QCoro::Task<> {
            reachable = co_await probe.call();
            done = true;
        };
        startDetached(run());
        // Qt sends a request again once when its connection was reset.
        ASSERT_TRUE(waitUntil([&] { return probes() >= reaching; }));
        // Without the advance "both stall" would never end. In "one stalls" the 404 has already
        // decided, and the time-out then comes while the leftover request is still open.
        if (c.health == stalls || c.rest == stalls) {
            // The time-out comes long after the other target's reply has ended.
            (void)waitUntil([] { return false; }, Milliseconds(300));
            scheduler->advance(ReachabilityProbe::kTimeout);
        }
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(reachable, c.reachable);
        // The slower request runs on to its own end, after the answer.
        (void)waitUntil([] { return false; }, Milliseconds(300));
        const QStringList twice = messages.containing(QStringLiteral("must only be called once"), QtWarningMsg);
        EXPECT_TRUE(twice.isEmpty()) << twice.join(u'\n').toStdString();
    }
}
} // namespace
} // namespace tavelin

#include "app/core/detached_task.h"
#include "app/core/flavor_config.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/config/fetch_remote_config.h"
#include "app/kit/config/remote_config_api.h"
#include "app/kit/config/remote_config_cache.h"
#include "app/kit/config/remote_config_repository.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "platform/backend/backend_client.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_runtime_config.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/end_running_requests.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/qt_messages.h"
#include "tests/support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;
using testing::waitUntil;

// One procedure in two forms: the name counts calls and installs handlers, while the path below
// scripts raw HTTP replies.
const QString kProcedure = QStringLiteral("get_app_runtime_config");
const QByteArray kProcedurePath = "/rest/v1/rpc/get_app_runtime_config";

// With "Late" this gives {"key": "maintenance", "value": {"title": {"en": "Late"}}}. Putting the
// same key with a null value ends the maintenance again.
json::object maintenanceRow(const char* title)
{
    return json::object{{"key", "maintenance"}, {"value", json::object{{"title", json::object{{"en", title}}}}}};
}

// The model over the real client and the service stand-in on loopback. The
// model's clock is manual; the client runs on real time (its requests are
// real), with a short time-out for the configuration request.
class AppGateModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlavorConfig::initialize();
        ASSERT_TRUE(testing::startTavelinService(standin));
        client = std::make_shared<BackendClient>(standin.config(), std::make_shared<InMemorySecureStore>());
        // Build 140 lies between the min_build 100 and latest_build 150 used below, which makes
        // that update optional rather than required. The 1500 ms are the time-out that ends the
        // stalled reply further down.
        api = std::make_shared<RemoteConfigApi>(client, [] { return BuildIdentity{QStringLiteral("1.4.0"), 140}; }, clock, Milliseconds(1500));
        cache = std::make_shared<RemoteConfigCache>(keychain, clock);
        repository = std::make_shared<RemoteConfigRepository>(api, logger, cache, clock);
        fetch = std::make_shared<FetchRemoteConfig>(repository, logger);
    }

    void TearDown() override { testing::endRunningRequests(); }

    std::unique_ptr<AppGateModel> makeModel()
    {
        auto model = std::make_unique<AppGateModel>(fetch, repository, cache, lifecycle, clock, analytics);
        // The raw pointer stays valid for the lambda, because only the model's own signal calls
        // it. Connecting before the model is handed out lets states record the restored copy that
        // start publishes first.
        QObject::connect(model.get(), &StateHolderBase::stateChanged, [this, raw = model.get()] { states.append(raw->state()); });
        return model;
    }

    // Starts a model and waits until it has settled: both feeds joined and
    // read their rows, and no fetch has run for a while.
    std::unique_ptr<AppGateModel> startedModel()
    {
        auto model = makeModel();
        runTask(model->start());
        EXPECT_TRUE(waitUntil([&] {
            return standin.requestsTo("/rest/v1/app_config").size() >= 1 && standin.requestsTo("/rest/v1/app_releases").size() >= 1;
        }));
        settle(*model);
        return model;
    }

    void settle(const AppGateModel& model)
    {
        // Holds the fetch count of the last poll that found the model idle, or -1. The wait ends
        // when two idle polls, at least 150 ms apart, see the same count. With one fetch done, the
        // first poll stores 1 and waits, and the second finds 1 and ends. Had another fetch begun
        // in between, the count of 2 would differ and the quiet time would start again. A loading
        // model resets the value to -1, which no count equals.
        int quietSince = -1;
        EXPECT_TRUE(waitUntil([&] {
            const int now = fetches();
            if (model.state().isLoading || now != quietSince) {
                quietSince = model.state().isLoading ? -1 : now;
                QTest::qWait(150);
                return false;
            }
            return true;
        }));
    }

    int fetches() const { return static_cast<int>(standin.calls(kProcedure).size()); }

    void resume()
    {
        // Going inactive first makes the next call a real change to active, which is what counts
        // as a resume.
        lifecycle->setApplicationState(Qt::ApplicationInactive);
        lifecycle->setApplicationState(Qt::ApplicationActive);
    }

    // The procedure answers after a delay, computing its reply when the
    // request arrives.
    void slowProcedure(Milliseconds delay)
    {
        const testing::BackendStandin* service = &standin;
        // The reply is built before the delay is set on it, so a row put while the reply is held
        // back is not in it. Only a further fetch can then show that row, which the test of a
        // change during a fetch relies on. The handler stays in place for the rest of the test.
        standin.onProcedure(kProcedure, [service, delay](const testing::StandinCall&) {
            auto reply = testing::StandinReply::json(testing::runtimeConfigReply(*service, QStringLiteral("macos"), 140));
            reply.delay = delay;
            return reply;
        });
    }

    // Declared first and so destroyed last, which keeps the capture in place while the other
    // members are torn down.
    testing::LogCapture logs;
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    testing::BackendStandin standin;
    std::shared_ptr<BackendClient> client;
    std::shared_ptr<InMemorySecureStore> keychain = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    std::shared_ptr<RemoteConfigApi> api;
    std::shared_ptr<RemoteConfigCache> cache;
    std::shared_ptr<RemoteConfigRepository> repository;
    std::shared_ptr<FetchRemoteConfig> fetch;
    // The states of every model built by makeModel, in the order they were published; a test with
    // several models finds them all in this one list.
    QList<AppGateState> states;
};

TEST_F(AppGateModelTest, StartPublishesTheSavedCopyThenFetchesSavesAndWatches)
{
    // These four entries play the part of an earlier run. The saved maintenance is absent from the
    // service, so its disappearance later proves that the fetched reply replaced the saved copy.
    keychain->seed(RemoteConfigCache::kEnvelopeKey, QStringLiteral(R"({"maintenance": {"title": {"en": "Saved"}}, "config": {"signup_enabled": false}})"));
    keychain->seed(RemoteConfigCache::kFetchedAtKey, QStringLiteral("2026-01-10T08:00:00.000Z"));
    keychain->seed(RemoteConfigCache::kSeenAnnouncementKey, QStringLiteral("a1"));
    keychain->seed(RemoteConfigCache::kSkippedBuildKey, QStringLiteral("41"));
    standin.putRow(QStringLiteral("app_releases"),
        json::object{{"platform", "macos"}, {"latest_version", "1.5.0"}, {"latest_build", 150}, {"min_build", 100}});

    auto model = makeModel();
    runTask(model->start());
    ASSERT_FALSE(states.isEmpty());
    // Refers into the list, and a new state appended to it may move the elements. It is therefore
    // read only before the next wait lets the model publish again.
    const AppGateState& restored = states.first();
    EXPECT_FALSE(restored.isLoading) << "the saved copy comes first, before any fetch";
    ASSERT_TRUE(restored.envelope.maintenance);
    EXPECT_EQ(restored.envelope.maintenance->title.resolve(QStringLiteral("en")), QStringLiteral("Saved"));
    EXPECT_EQ(restored.envelope.fetchedAt, Instant::parseIso8601(u"2026-01-10T08:00:00.000Z")) << "the time of the save";
    EXPECT_EQ(restored.seenAnnouncementId, QStringLiteral("a1"));
    EXPECT_EQ(restored.skippedUpdateBuild, 41);
    // Holds because no wait comes between the end of start and this check, so the reply has had no
    // chance to be handled.
    EXPECT_TRUE(model->state().isLoading) << "start does not wait for the fetch";

    ASSERT_TRUE(waitUntil([&] { return !model->state().isLoading; }));
    EXPECT_FALSE(model->state().envelope.maintenance);
    EXPECT_EQ(model->state().envelope.update.status, AppUpdateStatus::optional);
    EXPECT_EQ(model->state().envelope.update.latestBuild, 150);
    EXPECT_EQ(model->state().seenAnnouncementId, QStringLiteral("a1")) << "the marks stay";

    const auto calls = standin.calls(kProcedure);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(serializeJson(calls.first().body), QByteArray(R"({"p_platform":"macos","p_build":140,"p_version":"1.4.0"})"));
    // The reply is saved as it came, with the time of the save.
    ASSERT_TRUE(waitUntil([&] { return keychain->values().value(RemoteConfigCache::kFetchedAtKey) == clock->now().toIso8601(); }));
    // Compared as parsed JSON, so differences in spacing between the saved text and the reply do
    // not matter.
    EXPECT_EQ(parseJson(keychain->values().value(RemoteConfigCache::kEnvelopeKey).toUtf8()),
        json::value(testing::runtimeConfigReply(standin, QStringLiteral("macos"), 140)));
    EXPECT_TRUE(waitUntil([&] { return standin.realtimeChannelCount() == 2; })) << "app_config and app_releases are watched";

    // Fetches that still belong to the first start must be over before the count is taken, or they
    // would be blamed on the second one.
    settle(*model);
    const int settled = fetches();
    runTask(model->start());
    QTest::qWait(100);
    EXPECT_EQ(fetches(), settled) << "start runs once per process";
}

TEST_F(AppGateModelTest, AnUnusableSavedCopyStartsFromTheDefault)
{
    // Holds the fetch back for 300 ms, so the state right after start still comes from the saved
    // copy or the default.
    slowProcedure(Milliseconds(300));
    // Every object of a run stays until its requests have ended.
    std::vector<std::shared_ptr<void>> runs;
    struct Row {
        const char* name;
        std::optional<QString> saved;
        bool keychainFails = false;
    };
    for (const Row& row : {Row{"missing", std::nullopt}, Row{"empty", QString()}, Row{"html", QStringLiteral("<html>down</html>")},
             Row{"list", QStringLiteral("[1, 2]")}, Row{"wrong type", QStringLiteral(R"({"update": {"status": 5}})")},
             Row{"keychain locked", QStringLiteral("{}"), true}}) {
        SCOPED_TRACE(row.name);
        // Each row gets its own key store, cache, repository and fetch, so nothing saved by the
        // fetch of one row is restored in the next. The client and the API are shared by all rows.
        keychain = std::make_shared<InMemorySecureStore>();
        if (row.saved) keychain->seed(RemoteConfigCache::kEnvelopeKey, *row.saved);
        keychain->seed(RemoteConfigCache::kSkippedBuildKey, QStringLiteral("12a"));
        // Set after the seeding, so the entries are in place and it is the access to them that
        // fails. The text of the locked row is well-formed JSON, unlike that of the html row.
        keychain->setAllFailing(row.keychainFails);
        cache = std::make_shared<RemoteConfigCache>(keychain, clock);
        repository = std::make_shared<RemoteConfigRepository>(api, logger, cache, clock);
        fetch = std::make_shared<FetchRemoteConfig>(repository, logger);
        runs.insert(runs.end(), {keychain, cache, repository, fetch});
        auto model = makeModel();
        runTask(model->start());
        EXPECT_EQ(model->state().envelope, RemoteConfigEnvelope()) << "before the fetch answers";
        EXPECT_FALSE(model->state().skippedUpdateBuild) << "a skipped build that is not a number counts as none";
        ASSERT_TRUE(waitUntil([&] { return !model->state().isLoading; }));
        // The model stops listening before the next row replaces the objects it was built on.
        model->close();
    }
    EXPECT_FALSE(logs.linesContaining(QStringLiteral("The saved remote config is not usable")).isEmpty());
}

// The feeds' first reads show the tables as the start's own fetch saw them:
// one request and one save (two keychain writes), not one more per table.
TEST_F(AppGateModelTest, AStartFetchesAndSavesOnce)
{
    auto model = startedModel();
    // The count is final, because startedModel returns only after a quiet time in which a further
    // fetch would have shown up.
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(keychain->writeCount(), 2);
    EXPECT_TRUE(keychain->values().contains(RemoteConfigCache::kFetchedAtKey));
}

// Rows read again after a dropped connection, with a change heard while they
// were read, or read only after a feed's trouble may hold changes the fetch
// did not see.
TEST_F(AppGateModelTest, RowsThatMayHoldAChangeFetchAgain)
{
    {
        SCOPED_TRACE("reconnected");
        auto model = startedModel();
        // Taken once the model is idle, so any higher count comes from the dropped connection.
        const int before = fetches();
        standin.dropRealtimeConnections();
        EXPECT_TRUE(waitUntil([&] { return fetches() > before; }));
        settle(*model);
        model->close();
    }
    {
        SCOPED_TRACE("changed while the first rows were read");
        const int before = fetches();
        // Requests are counted over the whole test, and the block above has already read this
        // table; only a count above this one shows the new model's read.
        const auto readsBefore = standin.requestsTo("/rest/v1/app_config").size();
        auto slowRows = testing::ScriptedResponse::json("[]");
        // Keeps the first read open for 500 ms. Its scripted answer is an empty list whatever the
        // table holds, so the change put below can become known only through the realtime message.
        slowRows.headerDelay = Milliseconds(500);
        standin.scriptReply("/rest/v1/app_config", slowRows);
        auto model = makeModel();
        runTask(model->start());
        // At this point the start's own fetch has ended and the slow read has been asked for, so
        // the change falls between the two.
        ASSERT_TRUE(waitUntil([&] { return !model->state().isLoading && standin.requestsTo("/rest/v1/app_config").size() > readsBefore; }));
        standin.putRow(QStringLiteral("app_config"), maintenanceRow("During the read"));
        ASSERT_TRUE(waitUntil([&] { return model->state().envelope.maintenance.has_value(); }));
        // One fetch for the start and one for the change: with 3 fetches before this block, the
        // count is now 5.
        EXPECT_EQ(fetches(), before + 2);
        standin.scriptReply("/rest/v1/app_config", std::nullopt);
        settle(*model);
        model->close();
    }
    {
        SCOPED_TRACE("first read failed");
        const int before = fetches();
        // The configuration fetch itself works here; only the first read of app_releases fails,
        // with status 500.
        standin.scriptReply("/rest/v1/app_releases", testing::ScriptedResponse::json(R"({"code": "XX000", "message": "boom"})", 500));
        auto model = makeModel();
        runTask(model->start());
        ASSERT_TRUE(waitUntil([&] { return !logs.linesContaining(QStringLiteral("Realtime feed of app_releases")).isEmpty(); }));
        settle(*model);
        // The failed read alone causes no second fetch, so only the start's fetch is counted while
        // the error lasts.
        EXPECT_EQ(fetches(), before + 1);
        // With the scripted error gone, the feed's next read succeeds. Its rows came later than
        // the start's fetch and may be newer, so exactly one more fetch follows.
        standin.scriptReply("/rest/v1/app_releases", std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return fetches() == before + 2; }));
    }
}

TEST_F(AppGateModelTest, EveryChangeOfEitherTableFetchesAgain)
{
    auto model = startedModel();
    const int before = fetches();
    standin.putRow(QStringLiteral("app_config"), maintenanceRow("Upgrade"));
    // Waits for an idle model as well, so the next changes do not fall into the fetch that brought
    // this one.
    ASSERT_TRUE(waitUntil([&] { return model->state().envelope.maintenance.has_value() && !model->state().isLoading; }));
    EXPECT_TRUE(isGateBlocking(model->state()));

    // A null value counts as no maintenance, so the gate opens again without the row being
    // deleted.
    standin.putRow(QStringLiteral("app_config"), json::object{{"key", "maintenance"}, {"value", nullptr}});
    standin.putRow(QStringLiteral("app_releases"), json::object{{"platform", "other"}, {"latest_build", 1}});
    ASSERT_TRUE(waitUntil([&] { return !model->state().envelope.maintenance && !model->state().isLoading; }));
    // The first change costs at least one fetch and the two later ones together at least one more.
    // The bound is a minimum, because changes heard during one fetch share the next.
    EXPECT_GE(fetches(), before + 2) << "a row of another platform counts as a change too";
}

TEST_F(AppGateModelTest, AChangeHeardDuringAFetchIsFetchedOnceMoreWhenItEnds)
{
    auto model = startedModel();
    // Set only after the model has started, so the start itself is quick and just the fetches
    // below take 700 ms.
    slowProcedure(Milliseconds(700));
    // The test's own feed tells when the change has reached the client.
    auto feed = client->streamRows(QStringLiteral("app_config"), {QStringLiteral("key")});
    int deliveries = 0;
    QObject::connect(feed.get(), &RowStream::rowsChanged, [&] { ++deliveries; });
    // The first delivery is the feed's initial read, so the second one below can only stem from
    // the change.
    ASSERT_TRUE(waitUntil([&] { return deliveries == 1; }));

    const int before = fetches();
    // Started without waiting, because the change has to arrive while this fetch is still running.
    startDetached(model->refresh());
    ASSERT_TRUE(waitUntil([&] { return fetches() == before + 1; })) << "the reply is computed now, without the change";
    standin.putRow(QStringLiteral("app_config"), maintenanceRow("Late"));
    // The model's own feed runs over the same client, so the change is now taken to have reached
    // the model as well.
    ASSERT_TRUE(waitUntil([&] { return deliveries == 2; }));
    ASSERT_TRUE(model->state().isLoading) << "the change arrived while the fetch was on its way";

    // Two fetches of 700 ms run one after the other, so this takes at least 1.4 seconds and gets a
    // longer limit.
    ASSERT_TRUE(waitUntil([&] { return model->state().envelope.maintenance.has_value() && !model->state().isLoading; }, std::chrono::seconds(15)));
    EXPECT_EQ(fetches(), before + 2) << "one more fetch, not one per signal";
}

TEST_F(AppGateModelTest, ARefreshWhileOneRunsDoesNothing)
{
    auto model = startedModel();
    slowProcedure(Milliseconds(400));
    const int before = fetches();
    startDetached(model->refresh());
    startDetached(model->refresh());
    // The two calls after the first find a fetch running and return at once. Waiting for this one
    // therefore does not wait for the fetch, and the loading flag has to be polled afterwards.
    runTask(model->refresh());
    ASSERT_TRUE(waitUntil([&] { return !model->state().isLoading; }));
    EXPECT_EQ(fetches(), before + 1);
}

TEST_F(AppGateModelTest, ResumingRefreshesOnlyFromThreeHundredSecondsOn)
{
    auto model = startedModel();
    const int before = fetches();
    // The manual clock has stood still since the last refresh, so that refresh is now exactly 299
    // seconds old and the resume is ignored. One more second makes it 300, which is enough.
    clock->advance(std::chrono::seconds(299));
    resume();
    EXPECT_FALSE(model->state().isLoading);
    clock->advance(std::chrono::seconds(1));
    resume();
    // Read straight after the resume with no wait between, so the refresh must set the flag before
    // control returns here.
    EXPECT_TRUE(model->state().isLoading);
    ASSERT_TRUE(waitUntil([&] { return !model->state().isLoading; }));
    EXPECT_EQ(fetches(), before + 1);

    // A model that never refreshed refreshes on the first resume.
    auto fresh = makeModel();
    // The older model hears this resume too, but its last refresh is 0 seconds old on the manual
    // clock, so only the new model loads.
    resume();
    EXPECT_TRUE(fresh->state().isLoading);
    ASSERT_TRUE(waitUntil([&] { return !fresh->state().isLoading; }));
}

TEST_F(AppGateModelTest, SkipsAndSeenMarksAreStoredAndComeBackAtTheNextStart)
{
    standin.putRow(QStringLiteral("app_releases"), json::object{{"platform", "macos"}, {"latest_version", "1.5.0"}, {"latest_build", 150}});
    standin.putRow(QStringLiteral("app_config"),
        json::object{{"key", "announcement"}, {"value", json::object{{"id", "a9"}, {"title", json::object{{"en", "Hi"}}}}}});
    {
        auto model = startedModel();
        ASSERT_TRUE(pendingOptionalUpdate(model->state()));
        ASSERT_TRUE(pendingAnnouncement(model->state()));
        runTask(model->skipPendingUpdate(*pendingOptionalUpdate(model->state())));
        runTask(model->markAnnouncementSeen(pendingAnnouncement(model->state())->id));
        // The build number is stored as text, which is why a saved value such as "12a" is possible
        // and has to be handled at start.
        EXPECT_EQ(keychain->values().value(RemoteConfigCache::kSkippedBuildKey), QStringLiteral("150"));
        EXPECT_EQ(keychain->values().value(RemoteConfigCache::kSeenAnnouncementKey), QStringLiteral("a9"));
        EXPECT_FALSE(pendingOptionalUpdate(model->state()));
        EXPECT_FALSE(pendingAnnouncement(model->state()));
        model->close();
    }
    // Shares the cache and the key store with the closed model but none of its memory, so the
    // marks can only come from storage.
    auto next = makeModel();
    runTask(next->start());
    EXPECT_EQ(next->state().skippedUpdateBuild, 150);
    EXPECT_EQ(next->state().seenAnnouncementId, QStringLiteral("a9"));
    // The saved copy still holds both offers, so it is the restored marks that keep them from
    // being pending.
    EXPECT_FALSE(pendingOptionalUpdate(next->state()));
    EXPECT_FALSE(pendingAnnouncement(next->state()));
}

TEST_F(AppGateModelTest, OffersWithoutAWayToStoreThemArePutOffForThisRunOnly)
{
    standin.putRow(QStringLiteral("app_releases"), json::object{{"platform", "macos"}, {"latest_version", "1.5.0"}, {"min_build", 1}});
    // Replaces the computed reply: the update has no latest_build, so there is no build number to
    // store as skipped, and the announcement says it is not dismissible. Both must still disappear
    // from the state.
    standin.onProcedure(kProcedure, [](const testing::StandinCall&) {
        return testing::StandinReply::json(parseJson(QByteArray(
            R"({"update": {"status": "optional", "latest_version": "1.5.0"}, "announcement": {"id": "n1", "dismissible": false}})")));
    });
    auto model = startedModel();
    // A copy taken before the skip, so the comparison below shows whether the skip wrote a build
    // number.
    const auto storedBefore = keychain->values();
    runTask(model->skipPendingUpdate(*pendingOptionalUpdate(model->state())));
    model->closeAnnouncementForSession(pendingAnnouncement(model->state())->id);
    EXPECT_FALSE(pendingOptionalUpdate(model->state()));
    EXPECT_FALSE(pendingAnnouncement(model->state()));
    EXPECT_EQ(keychain->values().value(RemoteConfigCache::kSkippedBuildKey), storedBefore.value(RemoteConfigCache::kSkippedBuildKey));
    EXPECT_FALSE(keychain->values().contains(RemoteConfigCache::kSeenAnnouncementKey)) << "not stored as seen";
}

TEST_F(AppGateModelTest, HostileRepliesKeepTheLastGoodConfiguration)
{
    // Makes the good configuration differ from the default, so keeping it can be told from falling
    // back to an empty one.
    standin.putRow(QStringLiteral("app_config"), json::object{{"key", "support_enabled"}, {"value", false}});
    auto model = startedModel();
    const RemoteConfigEnvelope good = model->state().envelope;
    ASSERT_EQ(serializeJson(good.flags()), QByteArray(R"({"support_enabled":false})"));
    const QString saved = keychain->values().value(RemoteConfigCache::kEnvelopeKey);
    ASSERT_FALSE(saved.isEmpty());

    struct Row {
        const char* name;
        testing::ScriptedResponse reply;
        const char* why;
    };
    testing::ScriptedResponse stalled;
    // Ends only through the 1500 ms time-out given to the API in SetUp.
    stalled.neverRespond = true;
    const QList<Row> rows = {
        {"html", testing::ScriptedResponse::html("<html><body>Bad gateway</body></html>"), ""},
        {"list", testing::ScriptedResponse::json("[1, 2]"), "unexpected shape"},
        {"text", testing::ScriptedResponse::json(R"("ok")"), "unexpected shape"},
        {"null", testing::ScriptedResponse::json(""), "unexpected shape"},
        {"wrong type", testing::ScriptedResponse::json(R"({"update": {"status": 3}})"), "update.status is not text"},
        {"cut off", testing::ScriptedResponse::json(R"({"config": {"a": )"), ""},
        {"invalid utf-8", testing::ScriptedResponse::json(QByteArray("{\"config\": {\"a\": \"\xff\xfe\"}}")), ""},
        {"server error", testing::ScriptedResponse::json(R"({"code": "XX000", "message": "boom"})", 500), "boom"},
        {"stalled", stalled, "timed out"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Logs and events are cleared for each row, so a line or an event of an earlier reply
        // cannot satisfy the checks of this one.
        logs.clear();
        analytics->events.clear();
        standin.scriptReply(kProcedurePath, row.reply);
        runTask(model->refresh());
        EXPECT_FALSE(model->state().isLoading);
        EXPECT_EQ(model->state().envelope, good);
        EXPECT_FALSE(logs.linesContaining(QStringLiteral("Use case failed: Failed to load remote config")).isEmpty());
        EXPECT_FALSE(logs.linesContaining(QStringLiteral("Remote config fetch failed: ")).filter(QString::fromLatin1(row.why)).isEmpty())
            << logs.lines().join('\n').toStdString();
        // The event is waited for, since it may be recorded after the refresh itself has ended.
        ASSERT_TRUE(waitUntil([&] { return !analytics->events.isEmpty(); }));
        // A configuration is still held, so the result is a stale fallback; with none held, the
        // same kind of failure is reported as "failure".
        EXPECT_EQ(analytics->events.last().parameters.value(QStringLiteral("result")).toString(), QStringLiteral("stale_fallback"));
    }
    EXPECT_EQ(keychain->values().value(RemoteConfigCache::kEnvelopeKey), saved) << "a bad reply is never saved";
}

TEST_F(AppGateModelTest, KeysThisBuildDoesNotReadAreNamedInOneDebugLinePerRun)
{
    auto model = startedModel();
    // Created after the start has settled, so the debug lines counted below come from the three
    // refreshes that follow.
    const testing::QtMessages messages;
    logs.clear();
    // A newer service sends more at every fetch; the rest is used each time.
    standin.scriptReply(kProcedurePath, testing::ScriptedResponse::json(R"({"config": {"x": 1}, "banner": {"id": 2}})"));
    // All three replies carry the unread key banner, yet one line is expected in total, while the
    // flag x is taken over each time.
    for (int fetch = 0; fetch < 3; ++fetch) {
        runTask(model->refresh());
        EXPECT_EQ(serializeJson(model->state().envelope.flags()), QByteArray(R"({"x":1})"));
    }
    EXPECT_EQ(messages.containing(QStringLiteral("Remote config keys not read by this build: banner"), QtDebugMsg).size(), 1);
    EXPECT_TRUE(logs.linesContaining(QStringLiteral("not read by this build")).isEmpty()) << "no error line, no breadcrumb";
}

TEST_F(AppGateModelTest, AFailureWithNothingHeldIsReportedAsAFailure)
{
    // Refresh is called without start, so no saved copy is restored and no feed is opened; the
    // default is all the model has.
    standin.setFailure(testing::StandinFailure::unreachable);
    auto model = makeModel();
    runTask(model->refresh());
    EXPECT_EQ(model->state().envelope, RemoteConfigEnvelope());
    ASSERT_TRUE(waitUntil([&] { return !analytics->events.isEmpty(); }));
    EXPECT_EQ(analytics->events.last().parameters.value(QStringLiteral("result")).toString(), QStringLiteral("failure"));
}

TEST_F(AppGateModelTest, ARealtimeMessageThatIsNotJsonIsSkippedAndTheWatchGoesOn)
{
    auto model = startedModel();
    // One text that is no JSON at all and one that is cut off; each must leave exactly one log
    // line, hence the count of 2.
    standin.sendRawRealtimeText(QStringLiteral("<html>proxy error</html>"));
    standin.sendRawRealtimeText(QStringLiteral("{\"topic\": "));
    ASSERT_TRUE(waitUntil([&] { return logs.linesContaining(QStringLiteral("Unreadable realtime message skipped")).size() == 2; }));
    // Sent after both bad messages, so its arrival shows that the watch outlived them.
    standin.putRow(QStringLiteral("app_config"), maintenanceRow("Still watched"));
    ASSERT_TRUE(waitUntil([&] { return model->state().envelope.maintenance.has_value(); }));
}

TEST_F(AppGateModelTest, AClosedModelHearsNothingMore)
{
    auto model = startedModel();
    model->close();
    // Once both channels have been left, the row put below has no listener. Checking earlier could
    // catch a feed that was still leaving.
    ASSERT_TRUE(waitUntil([&] { return standin.realtimeChannelCount() == 0; })) << "both feeds are left";
    const int before = fetches();
    // Twice the 300 seconds after which a resume would refresh an open model, so only the closing
    // can explain an unchanged count.
    clock->advance(std::chrono::seconds(600));
    resume();
    standin.putRow(QStringLiteral("app_config"), maintenanceRow("Nobody listens"));
    // A fetch that must not happen cannot be waited for, so the test gives it 200 ms to appear
    // before comparing the counts.
    QTest::qWait(200);
    EXPECT_EQ(fetches(), before);
    EXPECT_FALSE(model->state().envelope.maintenance);
}

} // namespace
} // namespace tavelin

/*
 * Gives catalogue tests a CatalogRepository together with the parts around it, kept as members so
 * that a test can script, count or replace them. The panel, the portal and the playlist paths
 * share one HTTP server, which has to listen before the accounts are used. SetUp makes the store
 * first and then calls build(), which a test may call again for a repository with another
 * time-out. Clients, services, store and repository take their time from one manual scheduler or
 * its clock. Background work goes through one task tracker, which TearDown waits on.
 */
#pragma once

#include "app/catalog/loading/catalog_repository.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "tests/catalog/catalog_fixtures.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/fake_stalker_portal.h"
#include "tests/support/fake_xtream_panel.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin::testing {

inline const QString kPanelUser = QStringLiteral("alice");
// SetUp registers this pair with the panel and xtream() sends the same pair, so the two always
// agree.
inline const QString kPanelPassword = QStringLiteral("s3cret");
// Takes the place of the user name in portalAccount(), where the password is empty.
inline const QString kMac = QStringLiteral("00:1A:79:12:34:56");

// A repository over real peers on loopback (a panel, a portal, a playlist
// server) and a real box store in a temporary folder. Time-outs run on a
// manual scheduler, so a 60 s section time-out takes no real time.
class CatalogRepositoryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // server that is not there.
        ASSERT_TRUE(server.listen());
        panel.addAccount({kPanelUser, kPanelPassword});
        CatalogBoxStore::Options storeOptions;
        storeOptions.clock = clock;
        cache = std::make_shared<CatalogBoxStore>(logger, env.opener, storeOptions);
        // Set before build(), so puts made through the repository are counted from the first one
        // on.
        cache->setWriteObserver(writes.observer());
        build();
    }

    // Replaces the repository alone. The store, clients, recorded guide calls and scripted replies
    // stay, so a second build() works on the same state with a new limit.
    void build(Milliseconds sectionTimeout = CatalogRepository::kSectionTimeout)
    {
        CatalogRepository::Options options;
        options.sectionTimeout = sectionTimeout;
        options.clock = clock;
        options.backgroundTasks = tasks;
        // Returns the fallback text for every key, so results do not depend on a loaded
        // translation.
        options.translateOr = [](const QString&, const QString& fallback) { return fallback; };
        options.executor = executor;
        // Notes the key and ends at once. The key is taken by value because a coroutine keeps its
        // own copy of such a parameter, while a reference could outlive the string it points to.
        options.guide.ensureGuide = [this](QString key) -> QCoro::Task<> {
            guideStarts.append(key);
            co_return;
        };
        options.guide.forget = [this](const QString& key) { guideForgets.append(key); };
        options.vodInfo = std::make_shared<VodInfoClient>(scheduler);
        repository = std::make_shared<CatalogRepository>(clients, cache, logger, playlists, portals, std::move(options));
    }

    // The guide callbacks capture this fixture, so a task that ran on after the test could reach
    // members that are already gone.
    void TearDown() override
    {
        // Nothing of a test may outlive it.
        runTask(tasks->whenIdle());
    }

    ProviderEndpoint xtream() const { return ProviderEndpoint(kPanelUser, kPanelPassword, panel.url(), AccountSourceType::xtream); }
    ProviderEndpoint portalAccount() const { return ProviderEndpoint(kMac, QString(), portal.portalUrl(), AccountSourceType::stalker); }
    ProviderEndpoint playlistAccount(const char* path = "/list.m3u") const
    {
        // With no user name or password, the URL alone tells playlist accounts apart, so each path
        // is a separate account.
        return ProviderEndpoint(QString(), QString(), server.url(QString::fromLatin1(path)).toString(), AccountSourceType::m3u);
    }

    // Six small catalogue replies.
    void serveCatalogue()
    {
        panel.setReply(QStringLiteral("get_live_categories"), ScriptedResponse::json(R"([{"category_id":"1","category_name":"News"}])"));
        panel.setReply(QStringLiteral("get_vod_categories"), ScriptedResponse::json(R"([{"category_id":"2","category_name":"Drama"}])"));
        panel.setReply(QStringLiteral("get_series_categories"), ScriptedResponse::json(R"([{"category_id":"3","category_name":"Crime"}])"));
        // One stream_id is text and the other a number, and only the first row has a guide id.
        // Tests that count channels or channel ids rely on this: two channels, one id.
        panel.setReply(QStringLiteral("get_live_streams"),
            ScriptedResponse::json(R"([{"num":1,"name":"One","stream_id":"10","stream_icon":"i","epg_channel_id":"one.tr","category_id":"1"},
                {"num":2,"name":"Two","stream_id":11,"epg_channel_id":"","category_id":"1"}])"));
        panel.setReply(QStringLiteral("get_vod_streams"),
            ScriptedResponse::json(R"([{"stream_id":20,"name":"Dune","category_id":"2","rating":"7.5","added":"1700000000",
                "container_extension":"mkv","stream_icon":"p"}])"));
        panel.setReply(QStringLiteral("get_series"),
            ScriptedResponse::json(R"([{"series_id":30,"name":"Show","category_id":"3","cover":"c","last_modified":"1700000000"}])"));
    }

    // Covers all six actions of a catalogue load. A test that wants one of them to differ calls
    // setReply after this, since a later call of replyToAll would overwrite it.
    void replyToAll(const ScriptedResponse& reply)
    {
        for (const char* action : {"get_live_categories", "get_vod_categories", "get_series_categories", "get_live_streams", "get_vod_streams", "get_series"}) {
            panel.setReply(QString::fromLatin1(action), reply);
        }
    }

    // Runs a task while moving the manual time on, for requests that only a time-out ends.
    template <class T>
    T runWhileTimePasses(QCoro::Task<T> task, Milliseconds step = Milliseconds(60000))
    {
        bool done = false;
        std::optional<T> value;
        // The wrapper refers to the locals of this function, including the task, so they must stay
        // in place until done is true.
        auto wrapper = [&]() -> QCoro::Task<> {
            value.emplace(co_await std::move(task));
            done = true;
        };
        // Making the task starts it; the variable then holds it while the loop below moves time
        // on.
        auto running = wrapper();
        for (int i = 0; i < 50 && !done; ++i) {
            // Waits up to 500 ms of real time for a connection before moving the clock. Time moved
            // before a request is out would be spent without ending that request.
            waitUntil([&] { return done || server.openConnections() >= 1; }, std::chrono::milliseconds(500));
            if (!done) scheduler->advance(step);
        }
        waitUntil([&] { return done; });
        return std::move(*value);
    }

    BoxTestEnvironment env;
    // Stands before the panel and the portal because both are built on it, and members are made in
    // the order of their declaration.
    ScriptedHttpServer server;
    FakeXtreamPanel panel{server};
    FakeStalkerPortal portal{server};
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    // Taken from the scheduler, so advancing the scheduler moves the timers and the clock
    // together.
    std::shared_ptr<ManualClock> clock = scheduler->clock();
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<XtreamClientCache> clients = std::make_shared<XtreamClientCache>(logger, scheduler);
    std::shared_ptr<PlaylistGuideService> playlists = std::make_shared<PlaylistGuideService>(logger, clock, scheduler);
    std::shared_ptr<StalkerPortalClient> portals = std::make_shared<StalkerPortalClient>(logger, scheduler);
    std::shared_ptr<TaskTracker> tasks = std::make_shared<TaskTracker>();
    // The repository's own worker jobs (the store has its own executor).
    std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
    // Declared before the store that reports to it, so on destruction the fixture lets go of the
    // store first.
    WriteCounter writes;
    std::shared_ptr<CatalogBoxStore> cache;
    std::shared_ptr<CatalogRepository> repository;
    // Keys in the order of the calls, with repeats kept, so comparing with a list of one also
    // proves that there was no second call.
    QStringList guideStarts;
    QStringList guideForgets;
};

} // namespace tavelin::testing

/*
 * Tests the catalogue part of the container with its real registrations: which services are
 * shared, how a load reaches the cache and the guide, and how stored records are read. Setup runs
 * four registration steps in order, without the screen controllers, over a test box environment.
 * Use cases return a Result, whose error is compared as text, and network traffic goes to a
 * scripted local server whose request counts show whether data was downloaded again or taken from
 * what is held.
 */
#include "app/catalog/cache/catalog_box_store.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/lineinfo/get_server_info.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_http_server.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::runTask;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;
using testing::waitUntil;

class CatalogRegistrationsTest : public ::testing::Test {
protected:
    BoxTestEnvironment env;
    ServiceLocator& locator = ServiceLocator::instance();

    void SetUp() override
    {
        // Comes first, so the test's box environment is in place whenever a store is first looked
        // up.
        env.installAsShared();
        registerCoreServices(locator);
        registerDataSources(locator);
        registerRepositories(locator);
        registerUseCases(locator);
    }
    void TearDown() override { locator.reset(); }
};

TEST_F(CatalogRegistrationsTest, TheCatalogueUseCasesShareOneRepositoryAndCache)
{
    const auto load = locator.get<LoadCatalogUseCase>();
    EXPECT_EQ(locator.get<LoadCatalogUseCase>(), load);
    EXPECT_EQ(locator.get<CatalogRepository>(), locator.get<CatalogRepository>());
    // Both types must give the same object; with two, what was written through one could be
    // unknown to the other.
    EXPECT_EQ(locator.get<CatalogCache>(), locator.get<CatalogBoxStore>());
    // Called without an endpoint, each of the three use cases answers with a failed Result rather
    // than an exception. The one that clears the cache words it differently, without "is".
    EXPECT_EQ(runTask(load->call()).errorMessage(), u"Account info is required");
    EXPECT_EQ(runTask(locator.get<GetServerInfo>()->call()).errorMessage(), u"Account info is required");
    EXPECT_EQ(runTask(locator.get<ClearCatalogCacheUseCase>()->call()).errorMessage(), u"Account info required");
    for (const bool registered : {locator.isRegistered<RefreshCatalogUseCase>(), locator.isRegistered<GetCachedCatalogUseCase>(),
             locator.isRegistered<GetCachedCategoriesUseCase>(), locator.isRegistered<GetMovieDetailsUseCase>(),
             locator.isRegistered<GetSeriesDetailsUseCase>(), locator.isRegistered<GetEpgUseCase>()}) {
        EXPECT_TRUE(registered);
    }

    // A cache written through the container reads back through it.
    const ProviderEndpoint endpoint(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://panel.example"), AccountSourceType::xtream);
    // Writer and reader must agree on the key: the test writes under accountKey(), while the use
    // case is given the endpoint and has to arrive at the same entry.
    runTask(locator.get<CatalogCache>()->syncCategories(endpoint.accountKey(), CategoryType::live, {{QStringLiteral("1"), QStringLiteral("News")}}));
    const Result<CachedCategories> categories = runTask(locator.get<GetCachedCategoriesUseCase>()->call(endpoint));
    EXPECT_EQ(categories.value()->liveCategories, (QList<MediaCategory>{{QStringLiteral("1"), QStringLiteral("News")}}));
}

// The repository of the container drives the guide service of the
// container: a playlist load starts the guide, a forced reload makes it load
// again, and clearing the account forgets it.
TEST_F(CatalogRegistrationsTest, PlaylistLoadsDriveTheGuideServiceOfTheContainer)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.listen());
    // The guide keeps the hours around its load, so the programme is on air now.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto xmltvTime = [](const QDateTime& time) { return time.toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8() + " +0000"; };
    // The programme runs from 10 minutes ago to 50 minutes ahead: 600 s back and 3000 s forward
    // from now.
    server.on("/epg.xml", ScriptedResponse::text("<tv><programme channel=\"one.tv\" start=\"" + xmltvTime(now.addSecs(-600)) + "\" stop=\"" +
        xmltvTime(now.addSecs(3000)) + "\"><title>Guide</title></programme></tv>"));
    // The playlist itself names the guide's address in url-tvg, and its tvg-id equals the
    // programme's channel attribute, which is what ties the programme to the channel in the lookup
    // below.
    server.on("/list.m3u", ScriptedResponse::text("#EXTM3U url-tvg=\"" + server.url(QStringLiteral("/epg.xml")).toString().toUtf8() +
        "\"\n#EXTINF:-1 tvg-id=\"one.tv\",One\nhttp://a.example/1\n"));
    const ProviderEndpoint playlist(QString(), QString(), server.url(QStringLiteral("/list.m3u")).toString(), AccountSourceType::m3u);
    const QString key = playlist.accountKey();
    const std::shared_ptr<PlaylistGuideService> guides = locator.get<PlaylistGuideService>();
    const std::shared_ptr<CatalogRepository> repository = locator.get<CatalogRepository>();

    ASSERT_TRUE(runTask(locator.get<LoadCatalogUseCase>()->call(playlist)).isSuccess());
    // The guide is loaded as background work of the repository, so a finished playlist load does
    // not yet mean that the guide has arrived.
    runTask(repository->backgroundTasks().whenIdle());
    ASSERT_NE(guides->guideState(key), nullptr) << "the load started the guide";
    EXPECT_EQ(server.requestCount("/epg.xml"), 1);

    // The channel's guide through the same repository, from the guide held.
    const Result<EpgData> guide = runTask(locator.get<GetEpgUseCase>()->call(EpgRequest{playlist, EpgChannelRef{0, QStringLiteral("one.tv"), std::nullopt}}));
    ASSERT_TRUE(guide.isSuccess());
    ASSERT_EQ(guide.value()->programs.size(), 1);
    EXPECT_EQ(guide.value()->programs.first().title, u"Guide");
    EXPECT_EQ(server.requestCount("/epg.xml"), 1);

    // A forced reload downloads the playlist and the guide again, though both are fresh.
    ASSERT_TRUE(runTask(locator.get<RefreshCatalogUseCase>()->call(playlist)).isSuccess());
    runTask(repository->backgroundTasks().whenIdle());
    EXPECT_EQ(server.requestCount("/list.m3u"), 2);
    // The second guide download may still be running at this point, so the count and the state are
    // polled. The count alone would not show that the download succeeded.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/epg.xml") == 2 && !guides->guideState(key)->failed; }));

    ASSERT_TRUE(runTask(locator.get<ClearCatalogCacheUseCase>()->call(playlist)).isSuccess());
    EXPECT_EQ(guides->guideState(key), nullptr);
    EXPECT_FALSE(guides->cachedPlaylist(key));
}

TEST_F(CatalogRegistrationsTest, CachedEntryReadersBuildTheirRecords)
{
    const json::object stored = parseJson(QByteArray(R"({"movie":{"streamId":"9","name":"Dune"},"accountId":"k","cachedAt":1000})")).as_object();
    const auto movie = locator.get<CachedMovie>(stored);
    // The reader builds a new record at each lookup, even from the same JSON.
    EXPECT_NE(locator.get<CachedMovie>(stored), movie);
    EXPECT_EQ(movie->movie.name, u"Dune");
    // The 1000 in the JSON is read as milliseconds: one second after the epoch.
    EXPECT_EQ(movie->cachedAt, Instant::fromMillisecondsSinceEpoch(1000));
    EXPECT_EQ(locator.get<CachedEpgData>(parseJson(QByteArray(R"({"epgData":{"channelId":"c"}})")).as_object())->epgData.channelId, u"c");
    // An empty object is refused with an AppError, while the guide record above is read although
    // it has no cachedAt.
    EXPECT_THROW(locator.get<CachedSeries>(json::object()), AppError);
    EXPECT_TRUE(locator.isRegistered<CachedLiveStream>());
    EXPECT_TRUE(locator.isRegistered<CachedMediaCategory>());
}

} // namespace
} // namespace tavelin

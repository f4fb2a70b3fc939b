#include "app/catalog/cache/catalog_box_store.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/sources/lineinfo/get_server_info.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::runTask;

class CatalogRegistrationsTest : public ::testing::Test {
protected:
    BoxTestEnvironment env;
    ServiceLocator& locator = ServiceLocator::instance();

    void SetUp() override
    {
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
    EXPECT_EQ(locator.get<CatalogCache>(), locator.get<CatalogBoxStore>());
    EXPECT_EQ(runTask(load->call()).errorMessage(), u"Account info is required");
    EXPECT_EQ(runTask(locator.get<GetServerInfo>()->call()).errorMessage(), u"Account info is required");
    EXPECT_EQ(runTask(locator.get<ClearCatalogCacheUseCase>()->call()).errorMessage(), u"Account info required");
    for (const bool registered : {locator.isRegistered<RefreshCatalogUseCase>(), locator.isRegistered<GetCachedCatalogUseCase>(),
             locator.isRegistered<GetCachedCategoriesUseCase>(), locator.isRegistered<GetMovieDetailsUseCase>(),
             locator.isRegistered<GetSeriesDetailsUseCase>()}) {
        EXPECT_TRUE(registered);
    }

    // A cache written through the container reads back through it.
    const ProviderEndpoint endpoint(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://panel.example"), AccountSourceType::xtream);
    runTask(locator.get<CatalogCache>()->syncCategories(endpoint.accountKey(), CategoryType::live, {{QStringLiteral("1"), QStringLiteral("News")}}));
    const Result<CachedCategories> categories = runTask(locator.get<GetCachedCategoriesUseCase>()->call(endpoint));
    EXPECT_EQ(categories.value()->liveCategories, (QList<MediaCategory>{{QStringLiteral("1"), QStringLiteral("News")}}));
}

TEST_F(CatalogRegistrationsTest, CachedEntryReadersBuildTheirRecords)
{
    const json::object stored = parseJson(QByteArray(R"({"movie":{"streamId":"9","name":"Dune"},"accountId":"k","cachedAt":1000})")).as_object();
    const auto movie = locator.get<CachedMovie>(stored);
    EXPECT_NE(locator.get<CachedMovie>(stored), movie);
    EXPECT_EQ(movie->movie.name, u"Dune");
    EXPECT_EQ(movie->cachedAt, Instant::fromMillisecondsSinceEpoch(1000));
    EXPECT_EQ(locator.get<CachedEpgData>(parseJson(QByteArray(R"({"epgData":{"channelId":"c"}})")).as_object())->epgData.channelId, u"c");
    EXPECT_THROW(locator.get<CachedSeries>(json::object()), AppError);
    EXPECT_TRUE(locator.isRegistered<CachedLiveStream>());
    EXPECT_TRUE(locator.isRegistered<CachedMediaCategory>());
}

} // namespace
} // namespace tavelin

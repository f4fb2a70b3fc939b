#include "app/browse/categories/category_visibility_page_controller.h"
#include "app/browse/detail/content_details_controller.h"
#include "app/browse/detail/content_details_model.h"
#include "app/browse/home/active_account_holder.h"
#include "app/browse/home/home_content_model.h"
#include "app/browse/home/home_controller.h"
#include "app/browse/search/search_controller.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/providers/lineinfo/panel_info_controller.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::runTask;

class UserListRegistrationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before configureServices runs, so that whatever the services open lands in the
        // test environment.
        env.installAsShared();
        ASSERT_TRUE(standin.start());
        testing::defineTavelinService(standin);
        setBackendClientInstance(std::make_shared<BackendClient>(standin.config(), std::make_shared<InMemorySecureStore>()));
        configureServices(locator);
        // No keychain on the test machine, and start-up registers analytics later.
        locator.registerSingleton<SecureKeyValueStore>(std::make_shared<InMemorySecureStore>());
        locator.registerSingleton<AnalyticsService>(std::make_shared<testing::RecordingAnalytics>());
    }
    void TearDown() override
    {
        locator.reset();
        setBackendClientInstance(nullptr);
    }

    BoxTestEnvironment env;
    testing::BackendStandin standin;
    ServiceLocator& locator = ServiceLocator::instance();
};

TEST_F(UserListRegistrationsTest, HoldersAndPagesComeFromTheContainerWithTheirKinds)
{
    // Both temporaries live until the whole comparison is done, so equal pointers mean a shared
    // instance and unequal ones two separate objects, not one address used twice.
    EXPECT_EQ(locator.get<ContinueWatchingController>(), locator.get<ContinueWatchingController>());
    EXPECT_EQ(locator.get<CategoryVisibilityController>(), locator.get<CategoryVisibilityController>());
    EXPECT_NE(locator.get<FavoritesController>(), locator.get<FavoritesController>()) << "the app root keeps the one it made";
    EXPECT_NE(locator.get<WatchLaterController>(), locator.get<WatchLaterController>());
    EXPECT_NE(locator.get<CategoryVisibilityPageController>(), locator.get<CategoryVisibilityPageController>());
    EXPECT_EQ(locator.get<SaveProgressUseCase>(), locator.get<SaveProgressUseCase>());
    EXPECT_EQ(categoryVisibilityRoute().name, QStringLiteral("category-visibility"));
    EXPECT_EQ(categoryVisibilityRoute().transitionMs, 200);

    // Nobody signed in and no guest: the sign-in text, and nothing reaches the service.
    const auto loaded = runTask(locator.get<LoadFavoritesUseCase>()->call(LoadFavoritesParams{QStringLiteral("acc-1")}));
    EXPECT_EQ(loaded.errorMessage(), QStringLiteral("You need to sign in to use your favorites"));
    // The refusal has to come before any table is read or written; requests outside /rest/v1/
    // would not fail the test.
    for (const auto& request : standin.requests()) EXPECT_FALSE(request.path.startsWith("/rest/v1/")) << request.path.toStdString();
}

// What the category-visibility holder lists comes from the catalogue cache.
TEST_F(UserListRegistrationsTest, CachedCategoriesAreReadFromTheCategoryBoxesOfTheAccount)
{
    // Capture starts before the read, or the skip message checked at the end would be lost.
    testing::LogCapture log;
    const ProviderEndpoint endpoint(QStringLiteral("user"), QStringLiteral("pass"), QStringLiteral("http://panel.example:8080"), AccountSourceType::xtream);
    // The box name joins a fixed prefix, the endpoint's account key and the kind of list. If any
    // part differs from what the use case builds, it looks in another box and finds nothing.
    const auto box = runTask(env.opener->open(QStringLiteral("cachedmediacategory_") + endpoint.accountKey() + QStringLiteral("_movie"), AppLogger()));
    // The broken entry sits in the middle: key 8 is not JSON and is dropped, while 7 and 9 on
    // either side must still be read, in that order.
    runTask(box->putAll({{QStringLiteral("7"), QStringLiteral(R"({"category":{"id":"7","name":"Action"},"accountId":"k","cachedAt":1,"type":"movie"})")},
        {QStringLiteral("8"), QStringLiteral("<html>not json</html>")},
        {QStringLiteral("9"), QStringLiteral(R"({"category":{"id":"9","name":"Drama"},"accountId":"k","cachedAt":1,"type":"movie"})")}}));

    const auto lists = runTask(locator.get<GetCachedCategoriesUseCase>()->call(endpoint));
    ASSERT_TRUE(lists.isSuccess());
    EXPECT_EQ(lists.value()->movieCategories,
        (QList<MediaCategory>{{QStringLiteral("7"), QStringLiteral("Action")}, {QStringLiteral("9"), QStringLiteral("Drama")}}));
    EXPECT_TRUE(lists.value()->seriesCategories.empty()) << "an account never cached has no categories";
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Skipped 1 unreadable cached movie categories of 3")).isEmpty());
}

TEST_F(UserListRegistrationsTest, EachHomeRouteGetsItsOwnContentOverTheSharedServices)
{
    const auto first = locator.get<HomeContentModel>();
    EXPECT_NE(locator.get<HomeContentModel>(), first);
    EXPECT_EQ(locator.get<ActiveAccountHolder>(), locator.get<ActiveAccountHolder>());
    EXPECT_EQ(locator.get<PanelInfoController>(), locator.get<PanelInfoController>());
    EXPECT_NE(locator.get<ContentDetailsModel>(), locator.get<ContentDetailsModel>());
    EXPECT_NE(locator.get<HomeController>(), locator.get<HomeController>());
    EXPECT_NE(locator.get<ContentDetailsController>(), locator.get<ContentDetailsController>());
    const auto search = locator.get<SearchController>();
    EXPECT_EQ(search->query(), QString());
    EXPECT_EQ(search->scope(), SearchScope::all);

    // Nobody is signed in and no guest profile is active: no account to show.
    runTask(first->load());
    // The pointer is null when the state is of another kind, so it is asserted before the message
    // key is read.
    const auto* error = first->state().as<HomeContentError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->messageKey, QStringLiteral("home_error_no_account_selected"));
}

} // namespace
} // namespace tavelin

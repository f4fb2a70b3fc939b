#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/player/subtitles/subtitle_controller.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/backend_standin/standin_subtitles.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

TEST(SubtitleRegistrationTest, EachScreenGetsItsOwnControllerOverTheServiceFunction)
{
    testing::BoxTestEnvironment env;
    env.installAsShared();
    testing::BackendStandin standin;
    ASSERT_TRUE(testing::startTavelinService(standin));
    setBackendClientInstance(std::make_shared<BackendClient>(standin.config(), std::make_shared<InMemorySecureStore>()));
    ServiceLocator& locator = ServiceLocator::instance();
    configureServices(locator);
    {
        // The enclosing block lets go of both controllers before the locator is reset and the
        // backend client removed.
        const auto first = locator.get<SubtitleController>();
        const auto second = locator.get<SubtitleController>();
        EXPECT_NE(first, second);
        EXPECT_EQ(locator.get<SearchOnlineSubtitles>(), locator.get<SearchOnlineSubtitles>());

        // The database id is enough to search by; the title stays empty.
        runTask(first->setQuery(SubtitleSearchQuery{603, {}, {}, {}, {}, {}, {QStringLiteral("en")}}));
        EXPECT_EQ(first->state().results.size(), testing::standinSubtitleCatalogue().size());
        EXPECT_TRUE(runTask(first->download(first->state().results.first())));
        EXPECT_EQ(first->state().cues.size(), 30);
        // The downloaded file is shared through the one repository.
        EXPECT_TRUE(runTask(second->download(first->state().results.first())));
        // One call for the search and one for the first download; the second controller's download
        // adds none.
        EXPECT_EQ(standin.calls(QStringLiteral("subtitles")).size(), 2);
    }
    locator.reset();
    setBackendClientInstance(nullptr);
}

} // namespace
} // namespace tavelin

#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/player/engine/mpv_core.h"
#include "app/player/engine/mpv_engine.h"
#include "app/player/engine/player_controller.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/recording_analytics.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(PlayerRegistrationTest, EveryLookupMakesANewControllerOverLibmpv)
{
    testing::BoxTestEnvironment env;
    env.installAsShared();
    ServiceLocator& locator = ServiceLocator::instance();
    registerCoreServices(locator);
    registerDataSources(locator);
    registerStateHolders(locator);
    locator.registerSingleton<AnalyticsService>(std::make_shared<testing::RecordingAnalytics>());
    {
        const auto first = locator.get<PlayerController>();
        const auto second = locator.get<PlayerController>(false);
        EXPECT_NE(first, second);
        EXPECT_NE(dynamic_cast<MpvEngine*>(&first->engine()), nullptr);
        EXPECT_FALSE(first->engine().isNative());
        EXPECT_THROW(locator.get<PlayerController>(true), StateError);
        first->close();
        second->close();
    }
    locator.reset();
    EXPECT_TRUE(waitForMpvTeardowns(std::chrono::seconds(20)));
}

} // namespace
} // namespace tavelin

#include "app/catalog/lists/continue_watching_controller.h"
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/player/engine/mpv_core.h"
#include "app/player/engine/mpv_engine.h"
#include "app/player/engine/player_controller.h"
#include "app/player/settings/player_settings_use_cases.h"
#include "app/users/guest/guest_session_use_cases.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/recording_analytics.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(PlayerRegistrationTest, EveryLookupMakesANewControllerOverLibmpvWithTheSharedServices)
{
    testing::BoxTestEnvironment env;
    env.installAsShared();
    testing::BackendStandin standin;
    ASSERT_TRUE(standin.start());
    setBackendClientInstance(std::make_shared<BackendClient>(standin.config(), std::make_shared<InMemorySecureStore>()));
    ServiceLocator& locator = ServiceLocator::instance();
    configureServices(locator);
    locator.registerSingleton<SecureKeyValueStore>(std::make_shared<InMemorySecureStore>());
    locator.registerSingleton<AnalyticsService>(std::make_shared<testing::RecordingAnalytics>());
    {
        // The block ends the life of both controllers and of the `deps` reference before the
        // locator is reset below.
        const auto first = locator.get<PlayerController>();
        const auto second = locator.get<PlayerController>(false);
        EXPECT_NE(first, second);
        EXPECT_NE(dynamic_cast<MpvEngine*>(&first->engine()), nullptr);
        EXPECT_FALSE(first->engine().isNative());
        // Asking for a shared instance is an error for this type, because it is registered to give
        // a new object for each lookup.
        EXPECT_THROW(locator.get<PlayerController>(true), StateError);
        // Every player saves into the one continue-watching list and
        // remembers tracks through the shared use cases.
        const PlayerControllerDependencies& deps = first->dependencies();
        EXPECT_EQ(deps.continueWatching, locator.get<ContinueWatchingController>());
        EXPECT_EQ(deps.continueWatching, second->dependencies().continueWatching);
        EXPECT_EQ(deps.saveTrackChoice, locator.get<SaveTrackChoice>());
        EXPECT_EQ(deps.loadTrackChoice, locator.get<LoadTrackChoice>());
        EXPECT_EQ(deps.isGuestSession, locator.get<IsGuestSession>());
        first->close();
        second->close();
    }
    locator.reset();
    setBackendClientInstance(nullptr);
    // Engines may still be shutting down after their controllers are gone; waiting up to 20
    // seconds keeps that work from running into the next test.
    EXPECT_TRUE(waitForMpvTeardowns(std::chrono::seconds(20)));
}

} // namespace
} // namespace tavelin

#include "app/composition/service_registrations.h"
#include "app/core/flavor_config.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/kit/config/app_build_info.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/config/fetch_remote_config.h"
#include "app/kit/connectivity/connectivity_model.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/player/native/picture_in_picture_controller.h"
#include "app/playerpage/mini/mini_player_service.h"
#include "app/root/initial_route.h"
#include "platform/backend/backend_client.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;
using testing::waitUntil;

// The whole composition over the service stand-in, with the keychain in memory.
class ShellRegistrationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlavorConfig::initialize();
        ASSERT_TRUE(testing::startTavelinService(standin));
        boxes.installAsShared();
        // The client and the container share one keychain object, so a test finds in it whatever
        // either of them stores.
        setBackendClientInstance(std::make_shared<BackendClient>(standin.config(), keychain));
        configureServices(locator);
        // Registered after configureServices so that this store is the one the container hands
        // out.
        locator.registerSingleton<SecureKeyValueStore>(keychain);
    }
    void TearDown() override
    {
        // The container lets go of its services before the client they were built over is cleared.
        locator.reset();
        setBackendClientInstance(nullptr);
    }

    testing::BackendStandin standin;
    testing::BoxTestEnvironment boxes;
    std::shared_ptr<InMemorySecureStore> keychain = std::make_shared<InMemorySecureStore>();
    ServiceLocator& locator = ServiceLocator::instance();
};

TEST_F(ShellRegistrationsTest, TheGateModelIsOneInstanceThatFetchesSavesAndRefreshesOnResume)
{
    const auto gate = locator.get<AppGateModel>();
    EXPECT_EQ(locator.get<AppGateModel>(), gate);
    EXPECT_EQ(locator.get<FetchRemoteConfig>(), locator.get<FetchRemoteConfig>());
    // The build is set to 5 below, under this row's min_build of 1000, which makes the update
    // required.
    standin.putRow(QStringLiteral("app_releases"), json::object{{"platform", "macos"}, {"latest_version", "9.0"}, {"min_build", 1000}});
    setAppBuild(5);
    runTask(gate->start());
    ASSERT_TRUE(waitUntil([&] { return gate->state().envelope.update.status == AppUpdateStatus::required; }));
    // The save is polled for separately, since the state may change before the envelope is stored.
    ASSERT_TRUE(waitUntil([&] { return keychain->values().contains(QStringLiteral("remote_config_cached_envelope")); }));

    // Straight after a refresh, a resume fetches nothing.
    ASSERT_TRUE(waitUntil([&] { return !gate->state().isLoading; }));
    // Counted once loading has ended, so a fetch still in flight cannot be taken for one caused by
    // the resume.
    const auto before = standin.calls(QStringLiteral("get_app_runtime_config")).size();
    auto lifecycle = locator.get<AppLifecycleObserver>();
    lifecycle->setApplicationState(Qt::ApplicationInactive);
    lifecycle->setApplicationState(Qt::ApplicationActive);
    EXPECT_FALSE(gate->state().isLoading);
    EXPECT_EQ(standin.calls(QStringLiteral("get_app_runtime_config")).size(), before);
    // Puts back the unset build, which would otherwise stay at 5 for later tests.
    setAppBuild(std::nullopt);
}

TEST_F(ShellRegistrationsTest, ConnectivityAndTheFirstRouteComeFromTheContainer)
{
    const auto connectivity = locator.get<ConnectivityModel>();
    EXPECT_EQ(locator.get<ConnectivityModel>(), connectivity);
    // The machine's own link list decides whether the service is asked; when
    // it is, it is asked at the backend client's address, and it answers.
    const bool asked = waitUntil([&] { return !standin.requestsTo("/auth/v1/health").isEmpty(); }, std::chrono::seconds(2));
    if (asked) {
        EXPECT_EQ(standin.requestsTo("/auth/v1/health").first().method, QByteArray("HEAD"));
        QTest::qWait(100);
        EXPECT_TRUE(connectivity->isOnline());
    } else {
        EXPECT_TRUE(waitUntil([&] { return !connectivity->isOnline(); })) << "no link: offline without a request";
    }
    EXPECT_EQ(runTask(locator.get<InitialRouteResolver>()->resolveInitialRoute()), QStringLiteral("login")) << "nobody signed in, no guest";
}

TEST_F(ShellRegistrationsTest, TheDesktopHasAnEmptyMiniPlayerAndAPictureInPictureThatStaysOff)
{
    const auto mini = locator.get<MiniPlayerService>();
    EXPECT_EQ(locator.get<MiniPlayerService>(), mini);
    EXPECT_FALSE(mini->isMinimised());
    EXPECT_FALSE(mini->expand());

    const auto service = locator.get<PictureInPictureService>();
    const auto first = locator.get<PictureInPictureController>();
    // The first controller is still held, so its address cannot be reused and differing pointers
    // prove a second object.
    EXPECT_NE(locator.get<PictureInPictureController>(), first) << "one per player screen";
    EXPECT_EQ(first->state(), PictureInPictureState{});
    EXPECT_TRUE(service->hasChannel());
    first->updateFrame({.playing = true, .width = 1920, .height = 1080});
    EXPECT_EQ(first->state(), PictureInPictureState{}) << "never available where the platform has none";
}

} // namespace
} // namespace tavelin

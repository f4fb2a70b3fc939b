#include "app/accounts/accounts_controller.h"
#include "app/accounts/accounts_screen.h"
#include "app/accounts/session_sign_out.h"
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

using testing::runTask;

class AccountScreenRegistrationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installAsShared();
        ASSERT_TRUE(standin.start());
        testing::defineTavelinService(standin);
        client = std::make_shared<BackendClient>(standin.config(), std::make_shared<InMemorySecureStore>());
        // This slot is global like the locator, so TearDown sets it back to null, after the
        // locator has been reset.
        setBackendClientInstance(client);
        // Has to come before the registrations below, so that the in-memory store is the one in
        // force when a service asks for it.
        configureServices(locator);
        // No keychain on the test machine, and start-up registers telemetry later.
        locator.registerSingleton<SecureKeyValueStore>(std::make_shared<InMemorySecureStore>());
        locator.registerSingleton<AnalyticsService>(std::make_shared<testing::RecordingAnalytics>());
        locator.registerSingleton<CrashReporter>(std::make_shared<testing::RecordingCrashReporter>());
    }
    void TearDown() override
    {
        locator.reset();
        setBackendClientInstance(nullptr);
    }

    testing::BoxTestEnvironment env;
    testing::BackendStandin standin;
    std::shared_ptr<BackendClient> client;
    ServiceLocator& locator = ServiceLocator::instance();
};

TEST_F(AccountScreenRegistrationsTest, EveryPageGetsItsOwnControllerAndAllShareThePanelInfo)
{
    // Both pointers are held while they are compared, so different addresses do mean two objects
    // and not one address used twice.
    const auto first = locator.get<AccountsController>();
    const auto second = locator.get<AccountsController>();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->state().is<AccountsInitial>());
    EXPECT_TRUE(first->staleCatalogAccountIds().isEmpty());
    EXPECT_EQ(locator.get<PanelInfoController>(), locator.get<PanelInfoController>());
    EXPECT_NE(locator.get<AccountsScreen>(), locator.get<AccountsScreen>());
    EXPECT_EQ(locator.get<AccountsScreen>()->inputMode(), AccountInputMode::manual);

    EXPECT_EQ(accountManagementRoute().name, QStringLiteral("account-management"));
    EXPECT_EQ(addAccountRoute().name, QStringLiteral("add-account"));
    EXPECT_EQ(accountManagementRoute().transitionMs, 200);
    EXPECT_FALSE(addAccountRoute().requiredArgument);
}

TEST_F(AccountScreenRegistrationsTest, SignOutEndsTheSessionAlsoWhenTheServiceIsAway)
{
    standin.addUser(QStringLiteral("ada@example.com"), QStringLiteral("correct horse 1"));
    runTask(client->auth().signInWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("correct horse 1")));
    runTask(locator.get<SessionSignOut>()->signOut());
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_EQ(standin.requestsTo("/auth/v1/logout").size(), 1);

    // A new session is needed here: the first sign-out left none, and the check after the second
    // would pass without proving anything.
    runTask(client->auth().signInWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("correct horse 1")));
    // Set only after the sign-in, which itself needs the service to answer.
    standin.setFailure(testing::StandinFailure::unreachable);
    // Capturing starts here, so the count below covers the second sign-out only.
    testing::LogCapture log;
    runTask(locator.get<SessionSignOut>()->signOut());
    EXPECT_FALSE(client->auth().currentSession()) << "the session is gone on this machine";
    EXPECT_EQ(log.linesContaining(QStringLiteral("Sign out: server revoke failed")).size(), 1) << "the failed revoke is logged";
}

} // namespace
} // namespace tavelin

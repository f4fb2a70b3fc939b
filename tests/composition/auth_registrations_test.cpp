/*
 * Runs sign-in and sign-out through the real service registrations, with a local backend, an
 * in-memory keychain and recording analytics in place of the outside world. Setup fills the
 * process-wide container, and the tests then look services up in it, so they also cover which
 * objects are shared and which are made anew. The client, keychain and analytics are kept as
 * members because the tests inspect them after the container's services have used them.
 */
#include "app/catalog/migration/migrate_guest_data.h"
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/signin/auth_controller.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

class AuthRegistrationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installAsShared();
        ASSERT_TRUE(standin.start());
        testing::defineTavelinService(standin);
        standin.addUser(QStringLiteral("ada@example.com"), QStringLiteral("correct horse 1"));
        client = std::make_shared<BackendClient>(standin.config(), std::make_shared<InMemorySecureStore>());
        setBackendClientInstance(client);
        configureServices(locator);
        // Registered after configureServices so that these take the place of what it set up, and
        // before any lookup, since a shared service keeps the dependencies it was built with.
        locator.registerSingleton<SecureKeyValueStore>(keychain);
        locator.registerSingleton<AnalyticsService>(analytics);
    }
    void TearDown() override
    {
        // The container is emptied before the client is withdrawn, so the services that use the
        // client go first.
        locator.reset();
        setBackendClientInstance(nullptr);
    }

    testing::BoxTestEnvironment env;
    testing::BackendStandin standin;
    std::shared_ptr<BackendClient> client;
    std::shared_ptr<InMemorySecureStore> keychain = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    ServiceLocator& locator = ServiceLocator::instance();
    testing::LogCapture log;
};

TEST_F(AuthRegistrationsTest, EachPageGetsItsOwnHolderOverSharedUseCases)
{
    EXPECT_NE(locator.get<AuthController>(), locator.get<AuthController>());
    EXPECT_EQ(locator.get<SignOut>(), locator.get<SignOut>());
    EXPECT_EQ(locator.get<MigrateGuestData>(), locator.get<MigrateGuestData>());
    EXPECT_EQ(locator.get<AuthRepository>(), locator.get<AuthRepository>());
    // Nobody signed in: the start-up check answers at once, without the service.
    EXPECT_EQ(runTask(locator.get<CheckAuthStatus>()->call(CheckAuthStatusParams{true})), Result<bool>::success(false));
    EXPECT_TRUE(standin.requests().isEmpty());
}

// A sign-in and a throw-away holder's sign-out, through the container: the
// user is cached in the keychain, and the sign-out takes every catalogue
// box with it.
TEST_F(AuthRegistrationsTest, ASignInCachesTheUserAndASignOutWipesTheCatalogues)
{
    auto page = locator.get<AuthController>();
    runTask(page->signInWithEmail(QStringLiteral("ada@example.com"), QStringLiteral("correct horse 1")));
    ASSERT_TRUE(std::holds_alternative<AuthAuthenticated>(page->state()));
    EXPECT_EQ(keychain->values().value(QStringLiteral("user_email")), QStringLiteral("ada@example.com"));
    EXPECT_EQ(analytics->eventNames(), (QStringList{QStringLiteral("login"), QStringLiteral("auth_result")}));

    // Two catalogue boxes, which the sign-out must delete, and one box of settings, which must
    // stay. The last is opened as ThemePrefs but is expected on disk as themeprefs.box.
    for (const QString& name : {QStringLiteral("cachedmovie_k1"), QStringLiteral("listsignature_k1"), QStringLiteral("ThemePrefs")}) {
        // The inner run opens the box and the outer one waits for the write, so each entry is
        // stored before the sign-out starts.
        runTask(runTask(env.opener->open(name, AppLogger()))->put(QStringLiteral("e"), QStringLiteral("{}")));
    }
    runTask(locator.get<AuthController>()->signOut());
    EXPECT_FALSE(client->currentUser());
    EXPECT_FALSE(keychain->values().contains(QStringLiteral("user_id")));
    EXPECT_EQ(QDir(env.boxFolder()).entryList({QStringLiteral("*.box")}, QDir::Files), QStringList{QStringLiteral("themeprefs.box")});
    EXPECT_TRUE(std::holds_alternative<AuthAuthenticated>(page->state())) << "the page's holder is another one";
}

} // namespace
} // namespace tavelin

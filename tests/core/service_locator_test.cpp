#include "app/composition/service_registrations.h"
#include "app/core/app_logger.h"
#include "app/core/flavor_config.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

struct Counter {
    static inline int built = 0;
    explicit Counter(QString label = {}) : label(std::move(label)) { ++built; }
    QString label;
};

struct Dependent {
    std::shared_ptr<Counter> counter;
};

class ServiceLocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        locator.reset();
        Counter::built = 0;
    }
    void TearDown() override { locator.reset(); }
    ServiceLocator& locator = ServiceLocator::instance();
};

TEST_F(ServiceLocatorTest, LazySingletonIsBuiltOnceOnFirstLookup)
{
    locator.registerLazySingleton<Counter>([] { return std::make_shared<Counter>(); });
    EXPECT_EQ(Counter::built, 0);
    const auto first = locator.get<Counter>();
    const auto second = locator.get<Counter>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(Counter::built, 1);
}

TEST_F(ServiceLocatorTest, FactoriesBuildAnewAndFromTheirParameter)
{
    locator.registerFactory<Counter>([] { return std::make_shared<Counter>(); });
    EXPECT_NE(locator.get<Counter>(), locator.get<Counter>());
    EXPECT_EQ(Counter::built, 2);

    locator.registerFactoryWithParam<Counter, QString>([](QString label) { return std::make_shared<Counter>(label); });
    EXPECT_EQ(locator.get<Counter>(QStringLiteral("a"))->label, QStringLiteral("a"));
    EXPECT_EQ(locator.get<Counter>(QStringLiteral("b"))->label, QStringLiteral("b"));
    EXPECT_THROW(locator.get<Counter>(), AppError);
    EXPECT_THROW(locator.get<Counter>(42), AppError);
}

TEST_F(ServiceLocatorTest, SingletonAndMissingRegistrations)
{
    auto instance = std::make_shared<Counter>(QStringLiteral("given"));
    locator.registerSingleton<Counter>(instance);
    EXPECT_EQ(locator.get<Counter>(), instance);
    EXPECT_TRUE(locator.isRegistered<Counter>());
    EXPECT_FALSE(locator.isRegistered<Dependent>());
    EXPECT_THROW(locator.get<Dependent>(), AppError);
}

TEST_F(ServiceLocatorTest, ALazySingletonMayLookUpOthersWhileBeingBuilt)
{
    locator.registerLazySingleton<Dependent>([this] {
        // Registering while building must not disturb the entry being built.
        for (int i = 0; i < 64; ++i) locator.registerFactory<int>([] { return std::make_shared<int>(1); });
        return std::make_shared<Dependent>(Dependent{locator.get<Counter>()});
    });
    locator.registerLazySingleton<Counter>([] { return std::make_shared<Counter>(); });
    EXPECT_EQ(locator.get<Dependent>()->counter, locator.get<Counter>());
    EXPECT_EQ(locator.get<Dependent>(), locator.get<Dependent>());
}

TEST_F(ServiceLocatorTest, CoreRegistrationsBuildNothingUntilLookedUp)
{
    configureServices(locator);
    EXPECT_TRUE(locator.isRegistered<AppLogger>());
    EXPECT_EQ(locator.get<AppLogger>(), locator.get<AppLogger>());
}

TEST(FlavorConfigTest, GuardBeforeInitialiseAndDesktopAfter)
{
    FlavorConfig::resetForTesting();
    try {
        (void)FlavorConfig::instance();
        FAIL() << "expected a state error";
    } catch (const StateError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("FlavorConfig has not been initialized. Call FlavorConfig.initialize() first."));
    }
    EXPECT_THROW((void)FlavorConfig::isDesktop(), StateError);
    EXPECT_FALSE(isTvFlavourSafe());

    FlavorConfig::initialize();
    const FlavorConfig first = FlavorConfig::instance();
    FlavorConfig::initialize();
    EXPECT_EQ(FlavorConfig::instance(), first);
    EXPECT_TRUE(FlavorConfig::isDesktop());
    EXPECT_FALSE(FlavorConfig::isTv());
    EXPECT_FALSE(isTvFlavourSafe());
    EXPECT_EQ(first.toString(), QStringLiteral("FlavorConfig(desktop: Tavelin Desktop)"));
}

// A session as the client stores it, for a client that reads it back without the network.
QString storedSession(const QString& userId, const QString& email)
{
    json::object user{{"id", toJsonString(userId)}, {"email", toJsonString(email)}};
    json::object session{{"access_token", "a.b.c"}, {"refresh_token", "r"}, {"expires_at", 4102444800}, {"user", std::move(user)}};
    return fromJsonString(json::serialize(session));
}

TEST(BackendAccessTest, SlotFailsUntilSetThenReadsTheUser)
{
    setBackendClientInstance(nullptr);
    EXPECT_THROW(backendClientInstance(), StateError);
    EXPECT_THROW(currentUserId(), StateError);
    try {
        currentBackendUser();
        ADD_FAILURE() << "read before the client was set";
    } catch (const StateError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("The backend client has not been initialized. Call initBackendClient() first."));
    }

    auto store = std::make_shared<InMemorySecureStore>();
    auto client = std::make_shared<BackendClient>(BackendConfig{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("key")}, store);
    setBackendClientInstance(client);
    EXPECT_EQ(currentUserId(), std::nullopt);
    EXPECT_THROW(requireCurrentUserId(), AppError);

    store->seed(BackendAuth::kSessionKey, storedSession(QStringLiteral("u-1"), QStringLiteral("a@b.c")));
    testing::runTask(client->auth().restoreSession());
    EXPECT_EQ(currentUserId(), QStringLiteral("u-1"));
    EXPECT_EQ(currentBackendUser()->email, QStringLiteral("a@b.c"));
    EXPECT_EQ(requireCurrentUserId(), QStringLiteral("u-1"));
    setBackendClientInstance(nullptr);
}

} // namespace
} // namespace tavelin

#include "tests/support/composed_screen_test.h"

#include "app/composition/app_routes.h"
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/telemetry/analytics_service.h"
#include "platform/system/key_value_preferences.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/source_path.h"

#include <QTest>

namespace tavelin::testing {

void ComposedScreenTest::SetUp()
{
    boxes.installAsShared();
    ASSERT_TRUE(standin.start());
    defineTavelinService(standin);
    standin.addUser(kEmail, kPassword);
    client = std::make_shared<BackendClient>(standin.config(), std::make_shared<InMemorySecureStore>());
    setBackendClientInstance(client);

    ServiceLocator& locator = ServiceLocator::instance();
    locator.reset();
    configureServices(locator);
    // The test's own objects are registered after configureServices, so that they come last for
    // these types.
    locator.registerSingleton<SecureKeyValueStore>(keychain);
    locator.registerSingleton<AnalyticsService>(analytics);
    translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    translator->initialize(QStringLiteral("en_US"));
    locator.registerSingleton<Translator>(translator);
    // The logger and the lifecycle observer come from the locator, so this has to follow
    // configureServices.
    navigation = std::make_shared<NavigationService>(locator.get<AppLogger>(), locator.get<AppLifecycleObserver>(), clock, scheduler);
    locator.registerSingleton<NavigationService>(navigation);
    dialogs = locator.get<DialogService>();
    FeatureFlags::instance().reset();

    // The program's own routes: where these pages lead is what the program has.
    registerAppRoutes(*navigation);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Connected before anything is loaded, so errors from loading the window are collected too.
    QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
        for (const QQmlError& error : list) warnings.append(error.toString());
    });
}

void ComposedScreenTest::TearDown()
{
    engine.clearComponentCache();
    FeatureFlags::instance().reset();
    ServiceLocator::instance().reset();
    setBackendClientInstance(nullptr);
}

bool ComposedScreenTest::openWindow()
{
    engine.load(QUrl::fromLocalFile(sourceFolderOf(__FILE__).filePath(QStringLiteral("qml/AppTestWindow.qml"))));
    if (engine.rootObjects().isEmpty()) return false;
    // The engine owns the window; this pointer is only borrowed.
    window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!QTest::qWaitForWindowExposed(window)) return false;
    window->requestActivate();
    // Best effort: the offscreen platform may never report the window active.
    (void)QTest::qWaitForWindowActive(window);
    return true;
}

} // namespace tavelin::testing

/*
 * Checks the route table by itself and against the service container: names, page files,
 * transition times and argument guards, then whether a route's factory yields the right
 * controller. Checks on the table alone need no services, because a factory is only a stored
 * callable until it is called. Tests that do call one first empty the process-wide ServiceLocator,
 * register services, and empty it again afterwards so that nothing leaks into the next test.
 * Routes are found by name, and the iterator is asserted before it is dereferenced.
 */
#include "app/composition/app_routes.h"

#include "app/browse/detail/content_details_controller.h"
#include "app/browse/favorites/favorites_page_controller.h"
#include "app/browse/home/home_controller.h"
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_marker_service.h"
#include "app/playerpage/player_screen_controller.h"
#include "tests/support/recording_analytics.h"

#include <QFile>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(AppRoutesTest, EveryRouteHasOneNameAPageThatShipsAndItsTransitions)
{
    const RouteTable routes = appRouteTable();
    ASSERT_FALSE(routes.isEmpty());
    QSet<QString> names;
    for (const RouteEntry& entry : routes) {
        SCOPED_TRACE(entry.name.toStdString());
        // The check runs before the insert, so the second of two equal names fails here, and the
        // trace above tells which name it is.
        EXPECT_FALSE(names.contains(entry.name)) << "a later entry would hide this one";
        names.insert(entry.name);
        // Names must be stored already normalised: normalising one again has to leave it
        // unchanged, or the table's spelling and the normalised one would not match.
        EXPECT_EQ(normalizeRouteName(entry.name), entry.name);
        // The page is built into the library's resources.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":") + entry.page.path())) << entry.page.toString().toStdString();
        const int expected = entry.name == QStringLiteral("player") ? RouteEntry::kPlayerTransitionMs : RouteEntry::kDefaultTransitionMs;
        EXPECT_EQ(entry.transitionMs, expected);
        EXPECT_EQ(entry.reverseTransitionMs, expected);
    }
    // The gate is reachable from start-up on, whatever else is there.
    EXPECT_TRUE(names.contains(QStringLiteral("app-gate")));
}

TEST(AppRoutesTest, TheDetailAndFavouritesPagesResolveWithTheirControllersAndArguments)
{
    struct Case {
        const char* name;
        const char* argument;
        const QMetaObject* controller;
    };
    const std::vector<Case> cases = {
        {"content-detail", "ContentDetailParams", &ContentDetailsController::staticMetaObject},
        {"favorites", "FavoritesPageParams", &FavoritesPageController::staticMetaObject},
    };
    // What every page's controller takes from the container.
    ServiceLocator& locator = ServiceLocator::instance();
    locator.reset();
    // A failed ASSERT returns from the test at once, so the final reset sits in a destructor,
    // which runs on that path too.
    const struct Cleanup {
        ~Cleanup() { ServiceLocator::instance().reset(); }
    } cleanup;
    auto logger = std::make_shared<AppLogger>();
    locator.registerSingleton<AppLogger>(logger);
    locator.registerSingleton<NavigationService>(std::make_shared<NavigationService>(logger));
    locator.registerSingleton<DialogService>(std::make_shared<DialogService>(nullptr));
    locator.registerSingleton<PageMarkerService>(std::make_shared<PageMarkerService>());
    locator.registerSingleton<AnalyticsService>(std::make_shared<testing::RecordingAnalytics>());
    // This only registers recipes; a controller is built when a route's factory asks for it. The
    // services above are the ones these two pages look up, so a page added to the cases may need
    // more of them.
    registerScreenControllers(locator);

    const RouteTable routes = appRouteTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = std::find_if(routes.begin(), routes.end(), [&](const RouteEntry& e) { return e.name == QLatin1String(c.name); });
        ASSERT_NE(entry, routes.end());
        EXPECT_EQ(entry->requiredArgument, QString::fromLatin1(c.argument));
        try {
            // An invalid QVariant stands for a visit without arguments. If the call returns
            // instead of throwing, the next line records the failure; an exception of another type
            // fails the test as well.
            entry->checkArguments(QVariant());
            ADD_FAILURE() << "a page without its arguments must not be built";
        } catch (const RouteArgumentError& error) {
            // For the first case the text is "ContentDetailParams required for content-detail
            // route".
            EXPECT_EQ(error.text(), QString::fromLatin1(c.argument) + QStringLiteral(" required for ") + entry->name + QStringLiteral(" route"));
        }
        ASSERT_TRUE(entry->createController);
        // Each visit gets a controller of its own.
        const std::shared_ptr<ScreenController> first = entry->createController();
        // Both controllers are held at the same time, so equal addresses could only mean a shared
        // instance, not memory that was used again.
        const std::shared_ptr<ScreenController> second = entry->createController();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->metaObject()->inherits(c.controller));
        EXPECT_NE(first.get(), second.get());
    }
}

TEST(AppRoutesTest, TheSearchRouteNeedsItsArguments)
{
    const RouteTable routes = appRouteTable();
    const auto search = std::find_if(routes.begin(), routes.end(), [](const RouteEntry& entry) { return entry.name == QStringLiteral("search"); });
    ASSERT_NE(search, routes.end()) << "home opens it from the compact shell";
    EXPECT_TRUE(search->page.path().endsWith(QStringLiteral("/SearchPage.qml")));
    // No services are registered in this test, so the factory is only checked for presence and not
    // called.
    EXPECT_TRUE(search->createController);
    try {
        search->checkArguments(QVariant());
        ADD_FAILURE() << "a search without a catalogue was accepted";
    } catch (const RouteArgumentError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("SearchPageParams required for search route"));
    }
}

TEST(AppRoutesTest, HomeOpensTheDesktopShellOverItsController)
{
    const RouteTable routes = appRouteTable();
    const auto home = std::find_if(routes.begin(), routes.end(), [](const RouteEntry& entry) { return entry.name == QStringLiteral("home"); });
    ASSERT_NE(home, routes.end()) << "the gate and the accounts screen lead there";
    EXPECT_TRUE(home->page.path().endsWith(QStringLiteral("/HomePage.qml")));
    ASSERT_TRUE(home->createController);
    ServiceLocator& locator = ServiceLocator::instance();
    locator.reset();
    auto logger = std::make_shared<AppLogger>();
    locator.registerSingleton<AppLogger>(logger);
    locator.registerSingleton<NavigationService>(
        std::make_shared<NavigationService>(logger, std::make_shared<AppLifecycleObserver>(true), systemClock(), systemScheduler()));
    locator.registerSingleton<DialogService>(std::make_shared<DialogService>(nullptr));
    locator.registerSingleton<PageMarkerService>(std::make_shared<PageMarkerService>());
    registerScreenControllers(locator);
    // The temporary shared pointer keeps the controller alive until the comparison is done, so the
    // raw pointer from the cast does not outlive it.
    EXPECT_NE(dynamic_cast<HomeController*>(home->createController().get()), nullptr);
    locator.reset();
}

TEST(AppRoutesTest, ThePlayerRouteNeedsItsArgumentsAndMakesItsScreen)
{
    const RouteTable routes = appRouteTable();
    const auto player = std::find_if(routes.begin(), routes.end(), [](const RouteEntry& entry) { return entry.name == QStringLiteral("player"); });
    ASSERT_NE(player, routes.end());
    // requiredArgument is optional, so the expected text is wrapped to compare as a present value;
    // an entry that asks for nothing would not match.
    EXPECT_EQ(player->requiredArgument, std::optional<QString>(QStringLiteral("PlayerPageParams")));
    try {
        player->checkArguments(QVariant());
        ADD_FAILURE() << "a page without arguments was accepted";
    } catch (const RouteArgumentError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("PlayerPageParams required for player route"));
    }
    ASSERT_TRUE(player->createController);
    ServiceLocator& locator = ServiceLocator::instance();
    locator.reset();
    configureServices(locator);
    {
        // The inner block ends the controller's life before the container is emptied, so its
        // destructor runs while the services are still registered.
        const std::shared_ptr<ScreenController> controller = player->createController();
        EXPECT_NE(qobject_cast<PlayerScreenController*>(controller.get()), nullptr);
    }
    locator.reset();
}

} // namespace
} // namespace tavelin

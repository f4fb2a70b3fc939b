#include "app/composition/app_routes.h"

#include "app/browse/home/home_controller.h"
#include "app/core/service_locator.h"
#include "app/shell/lifecycle/app_lifecycle_observer.h"
#include "app/shell/navigation/navigation_service.h"
#include "app/shell/pages/dialog_service.h"
#include "app/shell/pages/page_marker_service.h"

#include <QFile>
#include <QSet>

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
        EXPECT_FALSE(names.contains(entry.name)) << "a later entry would hide this one";
        names.insert(entry.name);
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
    EXPECT_NE(dynamic_cast<HomeController*>(home->createController().get()), nullptr);
    locator.reset();
}

} // namespace
} // namespace tavelin

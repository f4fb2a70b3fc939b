#include "app/composition/app_routes.h"

#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/player/page/player_screen_controller.h"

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

TEST(AppRoutesTest, ThePlayerRouteNeedsItsArgumentsAndMakesItsScreen)
{
    const RouteTable routes = appRouteTable();
    const auto player = std::find_if(routes.begin(), routes.end(), [](const RouteEntry& entry) { return entry.name == QStringLiteral("player"); });
    ASSERT_NE(player, routes.end());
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
        const std::unique_ptr<ScreenController> controller = player->createController();
        EXPECT_NE(qobject_cast<PlayerScreenController*>(controller.get()), nullptr);
    }
    locator.reset();
}

} // namespace
} // namespace tavelin

#include "app/composition/app_routes.h"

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

} // namespace
} // namespace tavelin

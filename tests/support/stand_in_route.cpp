/*
 * Looks the name up in the program's route table and builds the route with a plain
 * ScreenController either way: ADD_FAILURE marks the test as failed but lets it run on.
 */
#include "tests/support/stand_in_route.h"

#include "app/composition/app_routes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavelin::testing {

RouteEntry standInRoute(const QString& name, const QUrl& page)
{
    const RouteTable program = appRouteTable();
    const bool held = std::any_of(program.begin(), program.end(), [&](const RouteEntry& entry) { return entry.name == name; });
    if (!held) ADD_FAILURE() << "the program has no route \"" << name.toStdString() << "\" for a page to stand in for";
    return appRoute(name, page, [] { return std::make_unique<ScreenController>(); });
}

} // namespace tavelin::testing

#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"

namespace tavelin::testing {

// A page of the test's own, without behaviour, for a route the screen under
// test leads to. Only a route of the program's table may stand in so: a way
// to a page the program lacks fails the test instead of passing on a page
// that exists only here.
RouteEntry standInRoute(const QString& name, const QUrl& page);

} // namespace tavelin::testing

#pragma once

#include "app/kit/navigation/route_entry.h"

namespace tavelin {

// The route "home": the desktop shell, bound to a new HomeController for
// every visit.
RouteEntry homeRoute();

} // namespace tavelin

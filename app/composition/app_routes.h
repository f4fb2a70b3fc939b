#pragma once

#include "app/kit/navigation/route_entry.h"

namespace tavelin {

class NavigationService;

// Every screen of the program as a named route. Each library offers the
// entries of its pages; the table only puts them together.
RouteTable appRouteTable();

// Puts the route table into the navigation service.
void registerAppRoutes(NavigationService& navigation);

} // namespace tavelin

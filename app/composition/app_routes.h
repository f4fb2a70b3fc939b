#pragma once

#include "app/shell/navigation/route_entry.h"

namespace tavelin {

class NavigationService;

// Every screen of the program as a named route. Each subsystem offers the
// entries of its pages; the table only puts them together.
RouteTable appRouteTable();

// Puts the route table into the navigation service.
void registerAppRoutes(NavigationService& navigation);

} // namespace tavelin

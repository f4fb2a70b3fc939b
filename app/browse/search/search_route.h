#pragma once

#include "app/kit/navigation/route_entry.h"

namespace tavelin {

// The route table entry of "search": the full-screen search, bound to a new
// controller for every visit. Only the compact home shell opens it.
RouteEntry searchRouteEntry();

} // namespace tavelin

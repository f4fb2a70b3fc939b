#pragma once

#include "app/kit/navigation/route_entry.h"

namespace tavelin {

// The route table entry of "content-detail": the wide detail page, bound to a
// new ContentDetailsController for every visit; it needs ContentDetailParams.
RouteEntry contentDetailRouteEntry();

} // namespace tavelin

#pragma once

namespace tavelin {

// Looked up by every screen controller's constructor; it marks that the
// container is ready for pages and has no operations.
class PageMarkerService {};

} // namespace tavelin

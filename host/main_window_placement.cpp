#include "host/main_window_placement.h"

#include <algorithm>

namespace tavelin {

MainWindowPlacement mainWindowPlacement(const std::optional<QRectF>& availableArea)
{
    if (!availableArea) return MainWindowPlacement{std::nullopt, kMainWindowLargestSize};
    const qreal width = std::min(availableArea->width(), kMainWindowLargestSize.width());
    const qreal height = std::min(availableArea->height(), kMainWindowLargestSize.height());
    const QPointF centre = availableArea->center();
    const QRectF frame(centre.x() - width / 2, centre.y() - height / 2, width, height);
    return MainWindowPlacement{frame, frame.size()};
}

} // namespace tavelin

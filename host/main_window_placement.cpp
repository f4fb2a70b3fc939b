/*
 * Works out the window's geometry in steps: a centred frame in fractions, the same frame in whole
 * pixels, then the content area left inside its margins.
 */
#include "host/main_window_placement.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

MainWindowPlacement mainWindowPlacement(const std::optional<QRectF>& availableArea)
{
    if (!availableArea) return MainWindowPlacement{std::nullopt, kMainWindowLargestSize};
    const qreal width = std::min(availableArea->width(), kMainWindowLargestSize.width());
    const qreal height = std::min(availableArea->height(), kMainWindowLargestSize.height());
    const QPointF centre = availableArea->center();
    // An area of 1920 x 1040 at (0, 0) gives 1280 x 820 at (320, 110).
    const QRectF frame(centre.x() - width / 2, centre.y() - height / 2, width, height);
    return MainWindowPlacement{frame, frame.size()};
}

QRect wholePixelFrame(const QRectF& frame)
{
    // Floor also holds for negative corners: -0.5 becomes -1, where a cast would give 0.
    return QRect(static_cast<int>(std::floor(frame.x())), static_cast<int>(std::floor(frame.y())), static_cast<int>(frame.width()),
        static_cast<int>(frame.height()));
}

QRect contentGeometryInFrame(const QRect& frame, const QMargins& margins)
{
    return frame.marginsRemoved(margins);
}

} // namespace tavelin

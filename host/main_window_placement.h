#pragma once

#include <QMargins>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tavelin {

// Where the main window goes. With a screen: a frame (title bar included) of
// the smaller of the screen's available area and 1280 x 820, centred on that
// area, even when it is smaller than the window's minimum size. Without a
// screen: a content area of 1280 x 820 that the window system places.
struct MainWindowPlacement {
    std::optional<QRectF> frame;
    QSizeF contentSize;
};

inline constexpr QSizeF kMainWindowMinimumSize{960, 640};
inline constexpr QSizeF kMainWindowLargestSize{1280, 820};

// From the available area of the window's screen (the screen without the
// panels and docks), or none when there is no screen at all.
MainWindowPlacement mainWindowPlacement(const std::optional<QRectF>& availableArea);

// The frame in whole logical pixels, as window geometry is: a half-pixel
// corner goes to the pixel before it.
QRect wholePixelFrame(const QRectF& frame);
// The content area inside that frame once the window system has told the
// frame's margins (the title bar and the borders).
QRect contentGeometryInFrame(const QRect& frame, const QMargins& margins);

} // namespace tavelin

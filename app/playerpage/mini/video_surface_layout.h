#pragma once

#include "app/core/scheduler.h"
#include "app/player/native/picture_in_picture.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tavelin {

struct SurfaceInsets {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Where the floating rectangle's top-left corner may go.
struct FloatingRange {
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;

    bool operator==(const FloatingRange&) const = default;
};

// Size, place and movement of the mini player's floating video in a window:
// half the window's shortest side wide (160 to 320), 16:9, kept 12 from the
// edges and clear of the 64 high bar at the bottom.
class VideoSurfaceLayout {
public:
    static constexpr double kMargin = 12;
    static constexpr double kBottomBar = 64;
    static constexpr double kMinWidth = 160;
    static constexpr double kMaxWidth = 320;
    static constexpr double kAspect = 16.0 / 9.0;
    static constexpr double kCornerRadius = 12;
    static constexpr double kElevation = 8;
    static constexpr Milliseconds kEntryDuration{280};

    explicit VideoSurfaceLayout(QSizeF window, SurfaceInsets insets = {});

    QSizeF floatingSize() const { return size_; }
    FloatingRange range() const { return range_; }
    QPointF clamped(QPointF position) const;
    // At the user's last drop, else the bottom-right end of the range.
    QRectF restingRect(std::optional<QPointF> lastOffset) const;
    // A drag step: the pointer's movement added, kept in the range.
    QPointF dragged(QPointF from, QPointF movement) const;
    // Where a drop lands: the nearer side, the right one on a tie.
    QPointF snapped(QPointF dropped) const;

    // The video fills a window shrunk to the platform's small player.
    static bool fillsWindow(const PictureInPictureState& state, QSizeF window);
    // The entry animation's first value: from the screen's rectangle (0),
    // or straight at rest (1) when there is none.
    static double entryStart(bool hasWindowRect) { return hasWindowRect ? 0.0 : 1.0; }
    // The rectangle at a point of the entry animation (0 to 1), eased out.
    static QRectF entryRect(const QRectF& from, const QRectF& to, double progress);

private:
    QSizeF size_;
    FloatingRange range_;
};

} // namespace tavelin

/*
 * Computes the floating video's size and the range for its top-left corner once per window size,
 * then answers where it rests, moves and lands. Positions handed out by the members go through the
 * same clamping, so a result stays in that range.
 */
#include "app/playerpage/mini/video_surface_layout.h"

#include <QEasingCurve>

#include <algorithm>

namespace tavelin {
namespace {

// Keeps a value in a range; a range too small for the rectangle keeps it at its start.
double keepIn(double value, double low, double high)
{
    // With low 12 and high -20 this gives 12, while std::clamp is undefined for such a range.
    return std::max(low, std::min(value, high));
}

double lerp(double from, double to, double t)
{
    return from + (to - from) * t;
}

} // namespace

VideoSurfaceLayout::VideoSurfaceLayout(QSizeF window, SurfaceInsets insets)
{
    const double shortest = std::min(window.width(), window.height());
    // A 1280 by 720 window gives half of 720, 360, cut to 320, and so a height of 180.
    const double width = std::clamp(shortest * 0.5, kMinWidth, kMaxWidth);
    size_ = QSizeF(width, width / kAspect);
    // For that window without insets, x runs from 12 to 948 and y from 12 to 464.
    range_ = {insets.left + kMargin, window.width() - insets.right - kMargin - width, insets.top + kMargin,
        window.height() - insets.bottom - kBottomBar - kMargin - size_.height()};
}

QPointF VideoSurfaceLayout::clamped(QPointF position) const
{
    return {keepIn(position.x(), range_.minX, range_.maxX), keepIn(position.y(), range_.minY, range_.maxY)};
}

QRectF VideoSurfaceLayout::restingRect(std::optional<QPointF> lastOffset) const
{
    // Clamped again because the drop may date from a larger window.
    return {clamped(lastOffset.value_or(QPointF(range_.maxX, range_.maxY))), size_};
}

QPointF VideoSurfaceLayout::dragged(QPointF from, QPointF movement) const
{
    return clamped(from + movement);
}

QPointF VideoSurfaceLayout::snapped(QPointF dropped) const
{
    const QPointF position = clamped(dropped);
    // Strictly nearer, so the midpoint goes right: 480 between 12 and 948 lands at 948.
    const bool left = position.x() - range_.minX < range_.maxX - position.x();
    return {left ? range_.minX : range_.maxX, position.y()};
}

bool VideoSurfaceLayout::fillsWindow(const PictureInPictureState& state, QSizeF window)
{
    return state.active && !state.nativeWindow && std::min(window.width(), window.height()) < 300;
}

QRectF VideoSurfaceLayout::entryRect(const QRectF& from, const QRectF& to, double progress)
{
    QEasingCurve easeOutCubic(QEasingCurve::BezierSpline);
    easeOutCubic.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    // The progress is limited to 0 to 1, so the rectangle never runs past either end.
    const double t = easeOutCubic.valueForProgress(std::clamp(progress, 0.0, 1.0));
    return {lerp(from.x(), to.x(), t), lerp(from.y(), to.y(), t), lerp(from.width(), to.width(), t), lerp(from.height(), to.height(), t)};
}

} // namespace tavelin

/*
 * Stores the embedded player's surroundings for QML and signals real changes only, so setting an
 * equal value wakes no binding.
 */
#include "app/playerpage/mini/mini_player_scope.h"

namespace tavelin {

VideoFractions MiniPlayerScope::fractionsOf(const QRectF& video, QSizeF window, bool fills)
{
    if (fills || window.width() <= 0 || window.height() <= 0) return {};
    // A video from x 100 to 420 in a window 1000 wide gives left 0.1 and right 0.42; the guard
    // above keeps the divisor positive.
    return {video.left() / window.width(), video.top() / window.height(), video.right() / window.width(),
        video.bottom() / window.height()};
}

void MiniPlayerScope::setWindowSize(QSizeF size)
{
    if (size == window_) return;
    window_ = size;
    Q_EMIT changed();
}

void MiniPlayerScope::setVideoRect(const QRectF& rect)
{
    if (rect == video_) return;
    video_ = rect;
    Q_EMIT changed();
}

void MiniPlayerScope::setFills(bool fills)
{
    if (fills == fills_) return;
    fills_ = fills;
    Q_EMIT changed();
}

void MiniPlayerScope::setMessenger(QObject* messenger)
{
    if (messenger == messenger_) return;
    messenger_ = messenger;
    Q_EMIT messengerChanged();
}

} // namespace tavelin

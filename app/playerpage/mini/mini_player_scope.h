#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace tavelin {

// The video's edges as fractions of the window, each side from the window's
// left or top edge.
struct VideoFractions {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;

    bool operator==(const VideoFractions&) const = default;
};

// What the player screen embedded in the mini player learns from around it:
// where its video is drawn in the window, whether it fills the window, and
// the app's own snack-bar host, so its messages show on the app rather than
// inside the small rectangle.
class MiniPlayerScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY changed)
    Q_PROPERTY(QRectF videoRect READ videoRect WRITE setVideoRect NOTIFY changed)
    Q_PROPERTY(bool fills READ fills WRITE setFills NOTIFY changed)
    Q_PROPERTY(double left READ left NOTIFY changed)
    Q_PROPERTY(double top READ top NOTIFY changed)
    Q_PROPERTY(double right READ right NOTIFY changed)
    Q_PROPERTY(double bottom READ bottom NOTIFY changed)
    // The app's outer snack-bar host.
    Q_PROPERTY(QObject* messenger READ messenger WRITE setMessenger NOTIFY messengerChanged)

public:
    using QObject::QObject;

    // The whole window while filling it, or while the window has no size yet.
    static VideoFractions fractionsOf(const QRectF& video, QSizeF window, bool fills);

    QSizeF windowSize() const { return window_; }
    void setWindowSize(QSizeF size);
    QRectF videoRect() const { return video_; }
    void setVideoRect(const QRectF& rect);
    bool fills() const { return fills_; }
    void setFills(bool fills);
    double left() const { return fractions().left; }
    double top() const { return fractions().top; }
    double right() const { return fractions().right; }
    double bottom() const { return fractions().bottom; }
    QObject* messenger() const { return messenger_; }
    void setMessenger(QObject* messenger);

Q_SIGNALS:
    void changed();
    void messengerChanged();

private:
    VideoFractions fractions() const { return fractionsOf(video_, window_, fills_); }

    QSizeF window_;
    QRectF video_;
    bool fills_ = false;
    QPointer<QObject> messenger_;
};

} // namespace tavelin

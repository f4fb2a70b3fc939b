#pragma once

#include "app/playerpage/mini/video_surface_layout.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavelin {

class MiniPlayerService;
class PlayerScreenController;

// What the mini player's layer over the pages draws: nothing while nobody
// is minimised, else the floating video at rest, entering from where the
// screen was, or under the user's drag; and the actions of its buttons.
class MiniPlayerView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app root provides the mini player's view")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(tavelin::PlayerScreenController* screen READ screen NOTIFY changed)
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY layoutChanged)
    Q_PROPERTY(QRectF restingRect READ restingRect NOTIFY layoutChanged)
    // Where the entry animation starts from, and at which of its values.
    Q_PROPERTY(QRectF entryFrom READ entryFrom NOTIFY changed)
    Q_PROPERTY(double entryStart READ entryStart NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(QRectF dragRect READ dragRect NOTIFY dragChanged)
    // The video fills the window the platform shrank to its small player.
    Q_PROPERTY(bool fillsWindow READ fillsWindow NOTIFY layoutChanged)
    // Picture-in-picture is showing in this window: black behind, no buttons.
    Q_PROPERTY(bool chromeHidden READ chromeHidden NOTIFY layoutChanged)

public:
    explicit MiniPlayerView(std::shared_ptr<MiniPlayerService> service, QObject* parent = nullptr);
    ~MiniPlayerView() override;

    bool shown() const;
    PlayerScreenController* screen() const;
    QSizeF windowSize() const { return window_; }
    void setWindowSize(QSizeF size);
    QRectF restingRect() const;
    QRectF entryFrom() const;
    double entryStart() const;
    bool dragging() const { return dragFrom_.has_value(); }
    QRectF dragRect() const;
    bool fillsWindow() const;
    bool chromeHidden() const;

    // The rectangle at a point (0 to 1) of the entry animation.
    Q_INVOKABLE QRectF entryRectAt(double progress) const;
    // A drag starts where the rectangle is drawn (the entry may still run).
    Q_INVOKABLE void beginDrag(double x, double y);
    Q_INVOKABLE void dragBy(double dx, double dy);
    // The drop snaps to the nearer side and is kept for the rest of the run.
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE bool expand();
    Q_INVOKABLE void togglePlayPause();
    // Stops the playback, once, and lets the mini player go.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();
    void layoutChanged();
    void dragChanged();

private:
    VideoSurfaceLayout layout() const { return VideoSurfaceLayout(window_); }
    void followScreen();

    std::shared_ptr<MiniPlayerService> service_;
    QSizeF window_;
    std::optional<QPointF> dragFrom_;
    QPointer<PlayerScreenController> followed_;
    QMetaObject::Connection pipSubscription_;
};

} // namespace tavelin

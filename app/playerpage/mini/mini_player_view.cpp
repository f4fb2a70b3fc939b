/*
 * Turns the service's minimised controller into rectangles and button actions for the layer that
 * draws the floating video. The rectangles are computed on reading, from the window size, the
 * service's remembered offset and a running drag, so the signals must follow any change to these.
 * Service changes arrive through one connection.
 */
#include "app/playerpage/mini/mini_player_view.h"

#include "app/core/detached_task.h"
#include "app/player/native/picture_in_picture_controller.h"
#include "app/playerpage/mini/mini_player_service.h"
#include "app/playerpage/player_screen_controller.h"

namespace tavelin {

MiniPlayerView::MiniPlayerView(std::shared_ptr<MiniPlayerService> service, QObject* parent)
    : QObject(parent), service_(std::move(service))
{
    connect(service_.get(), &MiniPlayerService::changed, this, [this] {
        // A drag belongs to the video that was showing, so it ends before listeners read the new
        // state.
        dragFrom_.reset();
        followScreen();
        Q_EMIT changed();
        Q_EMIT dragChanged();
        Q_EMIT layoutChanged();
    });
    // The service may already hold a minimised screen when the view is created, and no signal
    // would tell of it.
    followScreen();
}

MiniPlayerView::~MiniPlayerView() = default;

// The layout is rebuilt when the minimised screen's picture-in-picture changes.
void MiniPlayerView::followScreen()
{
    PlayerScreenController* current = screen();
    if (current == followed_) return;
    // Dropped first, so that a screen no longer shown cannot trigger a new layout.
    QObject::disconnect(pipSubscription_);
    followed_ = current;
    if (current) pipSubscription_ = connect(current, &PlayerScreenController::pictureInPictureChanged, this, &MiniPlayerView::layoutChanged);
}

bool MiniPlayerView::shown() const { return service_->isMinimised(); }

PlayerScreenController* MiniPlayerView::screen() const { return service_->controller().get(); }

void MiniPlayerView::setWindowSize(QSizeF size)
{
    if (size == window_) return;
    window_ = size;
    Q_EMIT layoutChanged();
}

QRectF MiniPlayerView::restingRect() const { return layout().restingRect(service_->lastOffset()); }

// With no remembered rectangle the entry starts and ends at rest, and entryStart() gives 1 to
// match.
QRectF MiniPlayerView::entryFrom() const { return service_->windowRect().value_or(restingRect()); }

double MiniPlayerView::entryStart() const { return VideoSurfaceLayout::entryStart(service_->windowRect().has_value()); }

QRectF MiniPlayerView::entryRectAt(double progress) const { return VideoSurfaceLayout::entryRect(entryFrom(), restingRect(), progress); }

QRectF MiniPlayerView::dragRect() const { return {dragFrom_.value_or(restingRect().topLeft()), layout().floatingSize()}; }

bool MiniPlayerView::fillsWindow() const
{
    const PlayerScreenController* current = screen();
    const PictureInPictureController* pip = current ? current->pictureInPicture() : nullptr;
    return pip && VideoSurfaceLayout::fillsWindow(pip->state(), window_);
}

bool MiniPlayerView::chromeHidden() const
{
    const PlayerScreenController* current = screen();
    const PictureInPictureController* pip = current ? current->pictureInPicture() : nullptr;
    return pip && pip->state().chromeHidden();
}

void MiniPlayerView::beginDrag(double x, double y)
{
    if (!shown()) return;
    // Clamped at once, since an entry animation may have drawn the video outside the range it can
    // be dragged in.
    dragFrom_ = layout().clamped(QPointF(x, y));
    Q_EMIT dragChanged();
}

void MiniPlayerView::dragBy(double dx, double dy)
{
    // Movement without a started drag is ignored, also when a service change has just ended it.
    if (!dragFrom_) return;
    dragFrom_ = layout().dragged(*dragFrom_, QPointF(dx, dy));
    Q_EMIT dragChanged();
}

void MiniPlayerView::endDrag()
{
    if (!dragFrom_) return;
    const QPointF dropped = layout().snapped(*dragFrom_);
    dragFrom_.reset();
    // Saved before the signals go out, so restingRect() already gives the drop's place when it is
    // read again.
    service_->setLastOffset(dropped);
    Q_EMIT layoutChanged();
    Q_EMIT dragChanged();
}

bool MiniPlayerView::expand() { return service_->expand(); }

void MiniPlayerView::togglePlayPause()
{
    if (PlayerScreenController* current = screen()) current->togglePlayPause();
}

void MiniPlayerView::close()
{
    PlayerScreenController* current = screen();
    // stopForClose() answers true only once, so a second press starts no second dismissal.
    if (!current || !current->stopForClose()) return;
    startDetached(service_->dismiss());
}

} // namespace tavelin

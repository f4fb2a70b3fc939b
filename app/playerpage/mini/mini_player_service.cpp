/*
 * Hands a playing screen's controller back and forth between the full page and the floating video.
 * Minimising fills controller_, expanding moves it to savedController_ for the new page, and
 * dismissing lets it go, with changed() sent once the fields agree.
 */
#include "app/playerpage/mini/mini_player_service.h"

#include "app/core/detached_task.h"
#include "app/core/event_loop_yield.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/playerpage/player_screen_controller.h"

namespace tavelin {

MiniPlayerService::MiniPlayerService(std::shared_ptr<NavigationService> navigation, QObject* parent)
    : QObject(parent), navigation_(std::move(navigation))
{
}

MiniPlayerService::~MiniPlayerService() = default;

void MiniPlayerService::minimise(std::shared_ptr<PlayerScreenController> controller, std::optional<QRectF> windowRect)
{
    controller_ = std::move(controller);
    if (controller_) controller_->setMinimised(true);
    windowRect_ = windowRect;
    // Dropped here so that an earlier expansion's controller is not kept beside the new one.
    savedController_.reset();
    Q_EMIT changed();
}

bool MiniPlayerService::expand()
{
    const auto navigation = navigation_.lock();
    // Without navigation the controller stays minimised, so the video is not lost.
    if (!controller_ || !navigation) return false;
    savedController_ = std::move(controller_);
    controller_.reset();
    windowRect_.reset();
    // Sent before the push, so listeners already find nothing minimised when the page opens.
    Q_EMIT changed();
    savedController_->setMinimised(false);
    const std::optional<PlayerPageParams>& params = savedController_->pageParams();
    startDetached(navigation->push(QStringLiteral("player"), params ? QVariant::fromValue(*params) : QVariant()));
    return true;
}

QCoro::Task<> MiniPlayerService::dismiss()
{
    if (!controller_) co_return;
    controller_.reset();
    windowRect_.reset();
    Q_EMIT changed();
    co_await yieldToEventLoop();
}

void MiniPlayerService::setLastOffset(QPointF offset)
{
    lastOffset_ = offset;
}

} // namespace tavelin

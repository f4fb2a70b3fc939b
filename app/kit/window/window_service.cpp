/*
 * Passes full-screen requests to the window manager and relays its signals. setFullScreen emits
 * nothing itself; listeners hear of a change only when the manager reports it.
 */
#include "app/kit/window/window_service.h"

namespace tavelin {

WindowService::WindowService(std::shared_ptr<AppLogger> logger, std::shared_ptr<WindowManager> windowManager, QObject* parent)
    : QObject(parent), logger_(std::move(logger)), windowManager_(std::move(windowManager))
{
    // The constructor's parameter has already been moved from, so the member is used; it must not
    // be null.
    connect(windowManager_.get(), &WindowManager::fullScreenEntered, this, &WindowService::fullScreenEntered);
    connect(windowManager_.get(), &WindowManager::fullScreenLeft, this, &WindowService::fullScreenLeft);
}

void WindowService::setFullScreen(bool fullScreen)
{
    logger_->logIf(fullScreen ? QStringLiteral("Entering full screen") : QStringLiteral("Leaving full screen"), QStringLiteral("WindowService"));
    windowManager_->setFullScreen(fullScreen);
}

bool WindowService::isFullScreen() const { return windowManager_->isFullScreen(); }

} // namespace tavelin

#pragma once

#include "app/core/app_logger.h"
#include "platform/system/window_manager.h"

#include <QObject>

#include <memory>

namespace tavelin {

// Desktop window control for the player: full screen on request, and the
// window's own entering and leaving of full screen passed on, whoever caused
// it (the player's button, F, Escape or the window system).
class WindowService : public QObject {
    Q_OBJECT
public:
    WindowService(std::shared_ptr<AppLogger> logger, std::shared_ptr<WindowManager> windowManager, QObject* parent = nullptr);

    void setFullScreen(bool fullScreen);
    bool isFullScreen() const;

Q_SIGNALS:
    void fullScreenEntered();
    void fullScreenLeft();

private:
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<WindowManager> windowManager_;
};

} // namespace tavelin

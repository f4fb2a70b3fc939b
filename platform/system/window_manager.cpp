/*
 * Switches the window in use to full screen and back, and reports each change once. Requests and
 * the window's own state signal both end in onWindowState, which compares the window with
 * fullScreen_ and emits only on a difference. A window is looked up on request when none is
 * attached.
 */
#include "platform/system/window_manager.h"

#include <QGuiApplication>

namespace tavelin {

void QtWindowManager::attach(QWindow* window)
{
    if (window == window_) return;
    disconnect(stateConnection_);
    window_ = window;
    // Set without a signal: attaching a window that is already full screen is no change.
    fullScreen_ = window && (window->windowStates() & Qt::WindowFullScreen);
    if (window) stateConnection_ = connect(window, &QWindow::windowStateChanged, this, &QtWindowManager::onWindowState);
}

QWindow* QtWindowManager::resolveWindow()
{
    // The pointer clears itself when the window is destroyed, and the search then starts again.
    if (window_) return window_;
    QWindow* found = QGuiApplication::focusWindow();
    if (!found) {
        for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
            if (candidate->isVisible()) {
                found = candidate;
                break;
            }
        }
    }
    attach(found);
    return window_;
}

void QtWindowManager::setFullScreen(bool fullScreen)
{
    QWindow* window = resolveWindow();
    if (!window) return;
    const Qt::WindowStates states = window->windowStates();
    // A repeated request must not overwrite before_ with a state that is itself full screen.
    if (fullScreen == bool(states & Qt::WindowFullScreen)) return;
    if (fullScreen) {
        before_ = states;
        window->setWindowStates((states & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    } else {
        // With the maximised flag in before_, the window returns to maximised, not to its normal
        // size.
        window->setWindowStates(before_ & ~(Qt::WindowFullScreen | Qt::WindowMinimized));
    }
    // Platforms without a window manager (offscreen) report no state change;
    // the state asked for is then the state the window is in.
    onWindowState(window->windowState());
}

bool QtWindowManager::isFullScreen() const { return fullScreen_; }

void QtWindowManager::onWindowState(Qt::WindowState)
{
    const bool now = window_ && (window_->windowStates() & Qt::WindowFullScreen);
    if (now == fullScreen_) return;
    fullScreen_ = now;
    if (now) {
        Q_EMIT fullScreenEntered();
    } else {
        Q_EMIT fullScreenLeft();
    }
}

} // namespace tavelin

#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace tavelin {

// The desktop window the program runs in, as far as the player needs it:
// full screen on and off, and word when the window enters or leaves it
// (also when the user does it through the window system).
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setFullScreen(bool fullScreen) = 0;
    virtual bool isFullScreen() const = 0;

Q_SIGNALS:
    void fullScreenEntered();
    void fullScreenLeft();
};

// Over a Qt window: the one attached, else the application's focus window,
// else its first visible top-level window, taken when first needed.
class QtWindowManager final : public WindowManager {
    Q_OBJECT
public:
    using WindowManager::WindowManager;

    void attach(QWindow* window);
    QWindow* window() const { return window_; }

    void setFullScreen(bool fullScreen) override;
    bool isFullScreen() const override;

private:
    QWindow* resolveWindow();
    void onWindowState(Qt::WindowState state);

    QPointer<QWindow> window_;
    QMetaObject::Connection stateConnection_;
    bool fullScreen_ = false;
    // What the window was before full screen, to go back to it.
    Qt::WindowStates before_ = Qt::WindowNoState;
};

} // namespace tavelin

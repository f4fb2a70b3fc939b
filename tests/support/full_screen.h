#pragma once

#include <QObject>
#include <QRect>
#include <QScreen>
#include <QWindow>

#include <optional>

namespace tavelin::testing {

// Xvfb runs no window manager, so nobody answers a window's wish for full
// screen there. This does for one window what a window manager would: while
// the window wants full screen it covers its screen, and afterwards it gets
// its former place and size back.
class FullScreenStandIn {
public:
    explicit FullScreenStandIn(QWindow& window) : window_(window)
    {
        connection_ = QObject::connect(&window, &QWindow::windowStateChanged, [this](Qt::WindowState) { follow(); });
        follow();
    }
    ~FullScreenStandIn() { QObject::disconnect(connection_); }
    FullScreenStandIn(const FullScreenStandIn&) = delete;
    FullScreenStandIn& operator=(const FullScreenStandIn&) = delete;

private:
    void follow()
    {
        const bool wanted = window_.windowStates() & Qt::WindowFullScreen;
        if (wanted && window_.screen()) {
            if (!normal_) normal_ = window_.geometry();
            window_.setGeometry(window_.screen()->geometry());
        } else if (!wanted && normal_) {
            window_.setGeometry(*normal_);
            normal_.reset();
        }
    }

    QWindow& window_;
    QMetaObject::Connection connection_;
    std::optional<QRect> normal_;
};

} // namespace tavelin::testing

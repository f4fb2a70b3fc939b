#pragma once

#include <QScreen>
#include <QWindow>

namespace tavelin::testing {

// Xvfb runs no window manager, so nobody answers a window's wish for full
// screen there; this does what one would: once the window wants full
// screen, it covers its screen. True when the window covers it.
inline bool coverScreenWhenFullScreenIsWanted(QWindow& window)
{
    if (!(window.windowStates() & Qt::WindowFullScreen) || !window.screen()) return false;
    const QRect screen = window.screen()->geometry();
    if (window.geometry() != screen) window.setGeometry(screen);
    return window.geometry() == screen;
}

} // namespace tavelin::testing

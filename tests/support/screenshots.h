#pragma once

#include <QString>

class QImage;
class QQuickWindow;

namespace tavelin::testing {

// True when the screen tests run on a real display server (Xvfb with
// QT_QPA_PLATFORM=xcb), where pictures of the windows are worth keeping.
bool screenshotsWanted();

// Keeps a picture of the window as
// <build>/screenshots/<page>-<state>-<language>-<width>x<height>.png when
// screenshotsWanted(); the file's path, or an empty text when none was kept.
// Waits for the scene to settle (animations, images) before grabbing.
QString keepScreenshot(QQuickWindow* window, const QString& page, const QString& state, const QString& language = QStringLiteral("en-US"));

// The same for a picture taken otherwise (of another program's window).
QString keepScreenshot(const QImage& image, const QString& page, const QString& state, const QString& language = QStringLiteral("en-US"));

} // namespace tavelin::testing

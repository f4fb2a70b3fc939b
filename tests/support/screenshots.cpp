/*
 * Writes a window grab or a ready-made image as a PNG into the folder named by
 * TAVELIN_SCREENSHOT_DIR, and returns an empty text when it wrote nothing; the window overload
 * grabs and then hands over to the image one.
 */
#include "tests/support/screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

namespace tavelin::testing {

bool screenshotsWanted()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb") && !qEnvironmentVariableIsEmpty("TAVELIN_SCREENSHOT_DIR");
}

QString keepScreenshot(QQuickWindow* window, const QString& page, const QString& state, const QString& language)
{
    if (!window || !screenshotsWanted()) return {};
    // Let transitions, fades and image loads finish.
    QTest::qWait(700);
    return keepScreenshot(window->grabWindow(), page, state, language);
}

QString keepScreenshot(const QImage& image, const QString& page, const QString& state, const QString& language)
{
    if (image.isNull() || !screenshotsWanted()) return {};
    QDir dir(qEnvironmentVariable("TAVELIN_SCREENSHOT_DIR"));
    if (!dir.mkpath(QStringLiteral("."))) return {};
    // The size is the image's own in pixels: a 1280 by 720 picture of page "home", state "empty",
    // gives home-empty-en-US-1280x720.png, and a later one of the same name replaces it.
    const QString name = QStringLiteral("%1-%2-%3-%4x%5.png").arg(page, state, language).arg(image.width()).arg(image.height());
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

} // namespace tavelin::testing

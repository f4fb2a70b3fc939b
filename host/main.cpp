// Tavelin: the desktop program. It owns the application object and the main
// window, watches the main thread for hangs, and runs the app library in the
// window until the window is closed.
#include "app/composition/app_entry.h"
#include "host/main_window.h"
#include "platform/embedding/method_channel.h"
#include "platform/system/package_info.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The player draws its video through OpenGL; the scene graph must use it
    // before the first window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tavelin"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tavelin"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tavelin.player"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TAVELIN_VERSION));
    application.setProperty(tavelin::ApplicationPackageInfo::kBuildNumberProperty, QStringLiteral(TAVELIN_BUILD_NUMBER));

    auto messenger = std::make_shared<tavelin::MethodMessenger>();
    auto window = std::make_unique<tavelin::MainWindow>(messenger);
    window->setUp();
    tavelin::AppEmbedding embedding;
    embedding.window = window.get();
    embedding.messenger = messenger;
    embedding.firstScreenShown = [sinceStart](const QString& screen) {
        std::printf("Tavelin: first screen \"%s\" drawn %lld ms after start\n", qPrintable(screen), static_cast<long long>(sinceStart.elapsed()));
        std::fflush(stdout);
    };
    auto app = tavelin::startTavelinApp(std::move(embedding));
    window->show();

    const int status = QGuiApplication::exec();
    // The window (its scene and the watchdog's thread) goes first, then the
    // app with its services, engines and workers.
    window.reset();
    app.reset();
    return status;
}

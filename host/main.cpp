// Tavelin: the desktop program. It owns the application object and the main
// window, watches the main thread for hangs, and runs the app library in the
// window until the window is closed.
#include "host/tavelin_program.h"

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
    tavelin::nameTavelinApplication(application, QStringLiteral(TAVELIN_VERSION), QStringLiteral(TAVELIN_BUILD_NUMBER));

    int status = 0;
    {
        tavelin::TavelinProgram program([sinceStart](const QString& screen) {
            std::printf("Tavelin: first screen \"%s\" drawn %lld ms after start\n", qPrintable(screen), static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
        });
        status = QGuiApplication::exec();
    }
    return status;
}

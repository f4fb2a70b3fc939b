// A window of the size Tavelin opens with, one rectangle and one text in it,
// set up the way Tavelin sets up its window. It prints the same line as
// Tavelin once its first frame is drawn.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickView>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication application(argc, argv);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 820);
    bool reported = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (reported) return;
        reported = true;
        std::printf("Tavelin: first screen \"minimal\" drawn %lld ms after start\n", static_cast<long long>(sinceStart.elapsed()));
        std::fflush(stdout);
    }, Qt::QueuedConnection);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/MinimalQuickWindow/MinimalPage.qml")));
    view.show();
    return QGuiApplication::exec();
}

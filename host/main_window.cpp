#include "host/main_window.h"

#include "host/main_window_placement.h"
#include "platform/embedding/hang_watchdog_channel.h"
#include "platform/embedding/method_channel.h"

#include <QGuiApplication>
#include <QScreen>


namespace tavelin {

MainWindow::MainWindow(std::shared_ptr<MethodMessenger> messenger, HangWatchdogTiming watchdogTiming)
    : messenger_(std::move(messenger)), hangWatchdog_(std::make_unique<MainThreadHangWatchdog>(watchdogTiming))
{
    setTitle(QStringLiteral("Tavelin"));
}

MainWindow::~MainWindow()
{
    // The QML scene goes before the watchdog and the channel it pings.
    setSource(QUrl());
}

void MainWindow::setUp()
{
    if (setUp_) return;
    setUp_ = true;
    setMinimumSize(kMainWindowMinimumSize.toSize());
    place();

    hangWatchdogChannel_ = std::make_shared<MethodChannel>(kHangWatchdogChannel, messenger_);
    hangWatchdog_->setOnHang(hangReporterFor(hangWatchdogChannel_));
    hangWatchdog_->start(hangWatchdogChannel_);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::followApplicationState);
}

void MainWindow::place()
{
    QScreen* target = screen();
    if (!target) target = QGuiApplication::primaryScreen();
    const MainWindowPlacement placement = mainWindowPlacement(target ? std::optional<QRectF>(target->availableGeometry()) : std::nullopt);
    if (!placement.frame) {
        resize(placement.contentSize.toSize());
        return;
    }
    frame_ = wholePixelFrame(*placement.frame);
    placeFrame();
}

void MainWindow::placeFrame()
{
    placedMargins_ = frameMargins();
    resize(contentGeometryInFrame(*frame_, placedMargins_).size());
    setFramePosition(frame_->topLeft());
}

bool MainWindow::event(QEvent* event)
{
    // The frame's margins are known only once the window manager has framed
    // the shown window; until then the frame was placed as if it had none.
    // Only that first framing counts: later changes (full screen drops the
    // frame) are the user's.
    const QEvent::Type type = event->type();
    if (frame_ && !framed_ && (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize) && windowStates() == Qt::WindowNoState) {
        const QMargins margins = frameMargins();
        if (!margins.isNull()) {
            framed_ = true;
            if (margins != placedMargins_) placeFrame();
        }
    }
    return QQuickView::event(event);
}

void MainWindow::followApplicationState(Qt::ApplicationState state)
{
    // Only the changes between active and not active count, so each one
    // reaches the watchdog once.
    const bool active = state == Qt::ApplicationActive;
    if (active == applicationActive_) return;
    applicationActive_ = active;
    if (active) {
        resumeHangWatchdog();
    } else {
        pauseHangWatchdog();
    }
}

} // namespace tavelin

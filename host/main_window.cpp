#include "host/main_window.h"

#include "host/main_window_placement.h"
#include "platform/embedding/hang_watchdog_channel.h"
#include "platform/embedding/method_channel.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tavelin {

MainWindow::MainWindow(std::shared_ptr<MethodMessenger> messenger, HangWatchdogTiming watchdogTiming)
    : messenger_(std::move(messenger)), hangWatchdog_(std::make_unique<MainThreadHangWatchdog>(watchdogTiming))
{
    setTitle(QStringLiteral("Tavelin"));
    // The splash's near-black, so that nothing flashes white before the
    // first screen is drawn.
    setColor(QColor(10, 10, 10));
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
    // Window geometry is in whole logical pixels; a half-pixel centre goes
    // to the pixel before it. The frame includes the title bar once the
    // window system has told its size.
    const QRectF& frame = *placement.frame;
    const QMargins margins = frameMargins();
    setGeometry(static_cast<int>(std::floor(frame.x())) + margins.left(), static_cast<int>(std::floor(frame.y())) + margins.top(),
        static_cast<int>(frame.width()) - margins.left() - margins.right(), static_cast<int>(frame.height()) - margins.top() - margins.bottom());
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

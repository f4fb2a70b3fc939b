#pragma once

#include "host/main_thread_hang_watchdog.h"

#include <QQuickView>

#include <memory>
#include <optional>

namespace tavelin {

class MethodChannel;
class MethodMessenger;

// The program's one window. Its QML engine runs the app; the window owns the
// hang watchdog and the channel the watchdog pings over, and pauses the
// watchdog while the application is not active.
class MainWindow : public QQuickView {
    Q_OBJECT
public:
    explicit MainWindow(std::shared_ptr<MethodMessenger> messenger, HangWatchdogTiming watchdogTiming = {});
    ~MainWindow() override;

    // The window's set-up, once: its minimum size, its size and place on its
    // screen, the hang-watchdog channel and the watchdog.
    void setUp();

    const std::shared_ptr<MethodMessenger>& messenger() const { return messenger_; }
    MainThreadHangWatchdog& hangWatchdog() { return *hangWatchdog_; }

protected:
    bool event(QEvent* event) override;

private:
    void place();
    void placeFrame();
    void followApplicationState(Qt::ApplicationState state);
    void pauseHangWatchdog() { hangWatchdog_->pause(); }
    void resumeHangWatchdog() { hangWatchdog_->resume(); }

    std::shared_ptr<MethodMessenger> messenger_;
    std::unique_ptr<MainThreadHangWatchdog> hangWatchdog_;
    std::shared_ptr<MethodChannel> hangWatchdogChannel_;
    bool applicationActive_ = true;
    bool setUp_ = false;
    // The frame asked for, and the margins it was last placed with.
    std::optional<QRect> frame_;
    QMargins placedMargins_;
    bool framed_ = false;
};

} // namespace tavelin

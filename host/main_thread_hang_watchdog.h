#pragma once

#include "host/hang_watchdog_state.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace tavelin {

class MethodChannel;

// How often the watchdog pings, and how late an answer may be before it is a hang.
struct HangWatchdogTiming {
    std::chrono::milliseconds pingInterval{1000};
    std::chrono::milliseconds hangThreshold{5000};
};

// Notices when the main thread stops answering. Once a second it sends
// "ping" over the hang-watchdog channel from the main thread; a ping left
// unanswered for five seconds or more is a hang, and when its late answer
// comes the hang's length goes to `onHang`. The counting runs on a thread of
// its own, so it goes on while the main thread is blocked.
//
// Made, used and destroyed on the main thread. `start`, `pause` and `resume`
// return at once; their work is queued on the watchdog's thread.
class MainThreadHangWatchdog {
public:
    static inline const QString kThreadName = QStringLiteral("com.tavelin.player.hangwatchdog");

    explicit MainThreadHangWatchdog(HangWatchdogTiming timing = {});
    // Stops the timer and ends the watchdog's thread.
    ~MainThreadHangWatchdog();
    MainThreadHangWatchdog(const MainThreadHangWatchdog&) = delete;
    MainThreadHangWatchdog& operator=(const MainThreadHangWatchdog&) = delete;

    // Called on the main thread with the hang's length in milliseconds.
    void setOnHang(std::function<void(qint64 durationMs)> handler) { onHang_ = std::move(handler); }

    // Starts the once-a-second timer over the channel. A second call keeps
    // the first channel and the one timer.
    void start(std::shared_ptr<MethodChannel> channel);
    // While paused, ticks do nothing and no hang is reported; a ping
    // outstanding at the pause is forgotten.
    void pause();
    void resume();

private:
    void tick();
    void sendPing(const std::shared_ptr<MethodChannel>& channel);
    void handleAnswer();

    HangWatchdogTiming timing_;
    QThread thread_;
    // Lives on thread_: every change of the counting runs there.
    QObject* queue_;
    // Lives on the main thread: sends pings and calls onHang.
    QObject mainContext_;

    // Touched only on thread_.
    HangWatchdogState state_;
    QTimer* timer_ = nullptr;
    std::shared_ptr<MethodChannel> channel_;

    // Touched only on the main thread.
    std::function<void(qint64)> onHang_;
};

// What the main window hands the watchdog as `onHang`: sends "hangDetected"
// with {"duration_ms": …} on the channel while it exists, without waiting for
// a reply.
std::function<void(qint64)> hangReporterFor(std::weak_ptr<MethodChannel> channel);

} // namespace tavelin

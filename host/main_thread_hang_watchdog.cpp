#include "host/main_thread_hang_watchdog.h"

#include "platform/embedding/hang_watchdog_channel.h"
#include "platform/embedding/method_channel.h"

#include <QTimer>
#include <QVariantMap>

namespace tavelin {
namespace {

HangWatchdogState::TimePoint now() { return std::chrono::steady_clock::now(); }

} // namespace

MainThreadHangWatchdog::MainThreadHangWatchdog(HangWatchdogTiming timing) : timing_(timing), queue_(new QObject), state_(timing.hangThreshold)
{
    thread_.setObjectName(kThreadName);
    queue_->moveToThread(&thread_);
    thread_.start(QThread::LowPriority);
}

MainThreadHangWatchdog::~MainThreadHangWatchdog()
{
    // The timer belongs to the watchdog's thread and stops there; after
    // that nothing posts to the main thread any more.
    QMetaObject::invokeMethod(queue_, [this] {
        delete timer_;
        timer_ = nullptr;
    }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    // Answers still queued for the thread go with it.
    delete queue_;
}

void MainThreadHangWatchdog::start(std::shared_ptr<MethodChannel> channel)
{
    QMetaObject::invokeMethod(queue_, [this, channel = std::move(channel)] {
        if (timer_) return;
        channel_ = channel;
        timer_ = new QTimer(queue_);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(timing_.pingInterval);
        QObject::connect(timer_, &QTimer::timeout, queue_, [this] { tick(); });
        timer_->start();
    }, Qt::QueuedConnection);
}

void MainThreadHangWatchdog::pause()
{
    QMetaObject::invokeMethod(queue_, [this] { state_.pause(); }, Qt::QueuedConnection);
}

void MainThreadHangWatchdog::resume()
{
    QMetaObject::invokeMethod(queue_, [this] { state_.resume(); }, Qt::QueuedConnection);
}

void MainThreadHangWatchdog::tick()
{
    // The stamp is taken here, before the hop to the main thread, so time
    // the blocked main thread spends before it can even send the ping counts.
    if (!state_.tick(now()) || !channel_) return;
    QMetaObject::invokeMethod(&mainContext_, [this, channel = channel_] { sendPing(channel); }, Qt::QueuedConnection);
}

void MainThreadHangWatchdog::sendPing(const std::shared_ptr<MethodChannel>& channel)
{
    // Whatever the answer is (a value, an error, "not implemented"), it
    // counts; its content is never looked at.
    channel->invokeMethod(kHangWatchdogPing, {}, queue_, [this](const MethodResult&) { handleAnswer(); });
}

void MainThreadHangWatchdog::handleAnswer()
{
    const std::optional<qint64> duration = state_.answer(now());
    if (!duration) return;
    QMetaObject::invokeMethod(&mainContext_, [this, ms = *duration] {
        if (onHang_) onHang_(ms);
    }, Qt::QueuedConnection);
}

std::function<void(qint64)> hangReporterFor(std::weak_ptr<MethodChannel> channel)
{
    return [channel = std::move(channel)](qint64 durationMs) {
        if (const auto open = channel.lock()) {
            open->invokeMethod(kHangWatchdogHangDetected, QVariantMap{{kHangWatchdogDurationKey, durationMs}});
        }
    };
}

} // namespace tavelin

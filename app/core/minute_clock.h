#pragma once

#include "app/core/clock.h"
#include "app/core/scheduler.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace tavelin {

// An app-wide "now" that ticks every 60 s, only while something listens. The
// ticks count from the first listener's arrival, not from the wall-clock minute.
class MinuteClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime now READ nowDateTime NOTIFY ticked)
public:
    using Listener = std::function<void()>;
    static constexpr Milliseconds kPeriod{60000};

    MinuteClock(std::shared_ptr<Clock> clock, std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);
    // The process-wide clock on the system clock and scheduler.
    static MinuteClock& instance();

    Instant now() const { return now_; }
    QDateTime nowDateTime() const { return now_.toQDateTime(); }

    // Returns a token for removeListener.
    int addListener(Listener listener);
    void removeListener(int token);
    bool isTicking() const { return timer_ != nullptr; }

Q_SIGNALS:
    void ticked();

private:
    void tick();

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Scheduler> scheduler_;
    Instant now_;
    std::unique_ptr<TimerHandle> timer_;
    std::map<int, Listener> listeners_;
    int nextToken_ = 1;
};

} // namespace tavelin

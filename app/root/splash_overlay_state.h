#pragma once

#include "app/core/scheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

// The splash over the first frame: it waits 300 ms, fades out over 320 ms
// and is then removed for good. The view animates the fade; the times come
// from here, so they follow the injected scheduler.
class SplashOverlayState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The splash comes from the app root")
    Q_PROPERTY(bool imageRequested READ imageRequested NOTIFY changed)
    Q_PROPERTY(bool fadeBegun READ fadeBegun NOTIFY changed)
    Q_PROPERTY(bool fadeEnded READ fadeEnded NOTIFY changed)
    Q_PROPERTY(int fadeMs READ fadeMs CONSTANT)

public:
    static constexpr Milliseconds kWait{300};
    static constexpr Milliseconds kFade{320};

    explicit SplashOverlayState(std::shared_ptr<Scheduler> scheduler = systemScheduler(), Milliseconds wait = kWait, Milliseconds fade = kFade,
        QObject* parent = nullptr);

    // The first frame is up; later calls do nothing.
    void start();

    bool imageRequested() const { return imageRequested_; }
    bool fadeBegun() const { return fadeBegun_; }
    bool fadeEnded() const { return fadeEnded_; }
    int fadeMs() const { return static_cast<int>(fade_.count()); }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<Scheduler> scheduler_;
    Milliseconds wait_;
    Milliseconds fade_;
    std::unique_ptr<TimerHandle> timer_;
    bool imageRequested_ = false;
    bool fadeBegun_ = false;
    bool fadeEnded_ = false;
};

} // namespace tavelin

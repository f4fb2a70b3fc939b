/*
 * Takes the splash through three flags that are raised in order and never lowered; the fade timer
 * starts only when the wait timer fires, so with the defaults the end comes about 300 + 320 = 620
 * ms after start().
 */
#include "app/root/splash_overlay_state.h"

namespace tavelin {

SplashOverlayState::SplashOverlayState(std::shared_ptr<Scheduler> scheduler, Milliseconds wait, Milliseconds fade, QObject* parent)
    : QObject(parent), scheduler_(std::move(scheduler)), wait_(wait), fade_(fade)
{
}

void SplashOverlayState::start()
{
    if (imageRequested_) return;
    imageRequested_ = true;
    Q_EMIT changed();
    timer_ = scheduler_->singleShot(wait_, [this] {
        fadeBegun_ = true;
        Q_EMIT changed();
        timer_ = scheduler_->singleShot(fade_, [this] {
            fadeEnded_ = true;
            Q_EMIT changed();
        });
    });
}

} // namespace tavelin

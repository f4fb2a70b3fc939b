#pragma once

#include "app/core/scheduler.h"

#include <QObject>

#include <memory>

namespace tavelin {

// The hero carousel's page and its auto-advance: with two slides or more it
// moves on every 6 s, from the last slide to the first; a change in the
// number of slides starts the period again.
class HeroCarouselState : public QObject {
    Q_OBJECT
public:
    static constexpr Milliseconds kAdvance{6000};

    explicit HeroCarouselState(std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);

    int currentIndex() const { return currentIndex_; }
    bool isAdvancing() const { return timer_ != nullptr; }

    // The carousel starts or is rebuilt with this many slides.
    void setItemCount(int count);
    // Whether the page view is there to be moved.
    void setAttached(bool attached) { attached_ = attached; }
    // The page view came to rest on a page.
    void settle(int page);
    // The carousel is removed.
    void release();

Q_SIGNALS:
    // Move the page view there at once, without animation.
    void jumpRequested(int page);
    void currentIndexChanged(int index);

private:
    void advance();

    std::shared_ptr<Scheduler> scheduler_;
    std::unique_ptr<TimerHandle> timer_;
    int count_ = -1;
    int currentIndex_ = 0;
    bool attached_ = false;
};

} // namespace tavelin

#pragma once

#include "app/core/scheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

// The hero carousel's page and its auto-advance: with two slides or more it
// moves on every 6 s, from the last slide to the first; a change in the
// number of slides starts the period again.
class HeroCarouselState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)

public:
    static constexpr Milliseconds kAdvance{6000};

    // On the event loop's timers, as the carousel view makes it.
    explicit HeroCarouselState(QObject* parent = nullptr);
    explicit HeroCarouselState(std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);

    int currentIndex() const { return currentIndex_; }
    bool isAdvancing() const { return timer_ != nullptr; }

    // The carousel starts or is rebuilt with this many slides.
    Q_INVOKABLE void setItemCount(int count);
    // Whether the page view is there to be moved.
    Q_INVOKABLE void setAttached(bool attached) { attached_ = attached; }
    // The page view came to rest on a page.
    Q_INVOKABLE void settle(int page);
    // The carousel is removed.
    Q_INVOKABLE void release();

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

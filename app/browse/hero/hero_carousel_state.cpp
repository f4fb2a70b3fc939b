/*
 * Moves a page index round the slides on a repeating timer. Automatic steps and pages reported by
 * the view both go through settle, which drops repeats, so the view's echo of a jump emits
 * nothing.
 */
#include "app/browse/hero/hero_carousel_state.h"

namespace tavelin {

HeroCarouselState::HeroCarouselState(QObject* parent) : HeroCarouselState(systemScheduler(), parent) {}

HeroCarouselState::HeroCarouselState(std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), scheduler_(std::move(scheduler))
{
}

void HeroCarouselState::setItemCount(int count)
{
    if (count == count_) return;
    count_ = count;
    timer_.reset();
    if (count >= 2) timer_ = scheduler_->repeating(kAdvance, [this] { advance(); });
}

void HeroCarouselState::settle(int page)
{
    if (page == currentIndex_) return;
    currentIndex_ = page;
    Q_EMIT currentIndexChanged(page);
}

void HeroCarouselState::advance()
{
    if (!attached_ || count_ < 1) return;
    // With three slides, index 2 leads back to 0.
    const int next = (currentIndex_ + 1) % count_;
    Q_EMIT jumpRequested(next);
    settle(next);
}

void HeroCarouselState::release()
{
    timer_.reset();
    // No real count equals -1, so the next setItemCount always takes effect.
    count_ = -1;
    currentIndex_ = 0;
    attached_ = false;
}

} // namespace tavelin

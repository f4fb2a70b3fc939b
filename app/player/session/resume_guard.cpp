/*
 * Judges each position of a resumed item against its target. onPosition only answers: the target
 * stays until clear() runs, and a repeated seek is recorded by prepareSeek, which starts the next
 * 900 ms gap.
 */
#include "app/player/session/resume_guard.h"

namespace tavelin {

void ResumeGuard::arm(Micros target, Instant now)
{
    target_ = target;
    deadline_ = now.addSeconds(kDeadline.count());
    // The opening seek counts too, so no repeat is asked for in the first 900 ms.
    lastSeek_ = now;
    settledAt_.reset();
}

void ResumeGuard::clear()
{
    target_ = Micros(0);
    deadline_.reset();
    lastSeek_.reset();
    settledAt_.reset();
}

bool ResumeGuard::prepareSeek(Micros duration, Instant now)
{
    if (target_ <= Micros(0) || duration <= Micros(0) || target_ >= duration) return false;
    lastSeek_ = now;
    return true;
}

ResumeGuard::Action ResumeGuard::onPosition(Micros position, Instant now)
{
    if (!isPending()) return Action::none;
    // For a target of 600 s, anything below 585 s is too far back; positions past the target count
    // as reached.
    if (position < target_ - kWindow) {
        // A jump back voids the hold, so the 8 s start over.
        settledAt_.reset();
        if (deadline_ && !now.isBefore(*deadline_)) return Action::clear;
        const bool seekedJustNow = lastSeek_ && now.microsecondsSince(*lastSeek_) < std::chrono::duration_cast<Micros>(kSeekGap).count();
        return seekedJustNow ? Action::none : Action::seek;
    }
    if (!settledAt_) settledAt_ = now;
    if (now.microsecondsSince(*settledAt_) >= std::chrono::duration_cast<Micros>(kSettle).count()) return Action::clear;
    return Action::none;
}

} // namespace tavelin

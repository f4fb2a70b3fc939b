/*
 * Answers the first route's two questions by passing each to its use case and returning the Result
 * unchanged, failures included.
 */
#include "app/composition/session_status.h"

#include "app/users/guest/guest_session_use_cases.h"
#include "app/users/session/auth_use_cases.h"

namespace tavelin {

UserSessionStatus::UserSessionStatus(std::shared_ptr<CheckAuthStatus> checkAuth, std::shared_ptr<IsGuestSession> isGuest)
    : checkAuth_(std::move(checkAuth)), isGuest_(std::move(isGuest))
{
}

QCoro::Task<Result<bool>> UserSessionStatus::checkSignedIn()
{
    // A named local lives in the coroutine frame, so the parameters stay valid while the awaited
    // call is suspended.
    const CheckAuthStatusParams params{.acceptVerifiedMarker = true};
    co_return co_await checkAuth_->call(params);
}

QCoro::Task<Result<bool>> UserSessionStatus::isGuestSession()
{
    co_return co_await isGuest_->call();
}

} // namespace tavelin

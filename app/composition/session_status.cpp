#include "app/composition/session_status.h"

#include "app/shell/backend/backend_access.h"
#include "app/users/guest/guest_session_use_cases.h"

namespace tavelin {

BackendSessionStatus::BackendSessionStatus(std::shared_ptr<IsGuestSession> isGuest) : isGuest_(std::move(isGuest)) {}

QCoro::Task<Result<bool>> BackendSessionStatus::checkSignedIn()
{
    try {
        co_return Result<bool>::success(currentUserId().has_value());
    } catch (const std::exception& error) {
        co_return Result<bool>::failure(describeException(error));
    }
}

QCoro::Task<Result<bool>> BackendSessionStatus::isGuestSession()
{
    co_return co_await isGuest_->call();
}

} // namespace tavelin

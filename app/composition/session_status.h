#pragma once

#include "app/root/initial_route.h"

#include <memory>

namespace tavelin {

class CheckAuthStatus;
class IsGuestSession;

// Who uses the app, as the first route needs it: the session check (a
// confirmation of the last twelve hours is enough) and the guest flag.
class UserSessionStatus final : public SessionStatusSource {
public:
    UserSessionStatus(std::shared_ptr<CheckAuthStatus> checkAuth, std::shared_ptr<IsGuestSession> isGuest);

    QCoro::Task<Result<bool>> checkSignedIn() override;
    QCoro::Task<Result<bool>> isGuestSession() override;

private:
    std::shared_ptr<CheckAuthStatus> checkAuth_;
    std::shared_ptr<IsGuestSession> isGuest_;
};

} // namespace tavelin

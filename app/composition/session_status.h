#pragma once

#include "app/shell/root/initial_route.h"

#include <memory>

namespace tavelin {

class IsGuestSession;

// Who uses the app, from what stands today: a user counts as signed in
// while the backend client holds a session with a user; the guest flag is
// the guest session repository's.
class BackendSessionStatus final : public SessionStatusSource {
public:
    explicit BackendSessionStatus(std::shared_ptr<IsGuestSession> isGuest);

    QCoro::Task<Result<bool>> checkSignedIn() override;
    QCoro::Task<Result<bool>> isGuestSession() override;

private:
    std::shared_ptr<IsGuestSession> isGuest_;
};

} // namespace tavelin

#pragma once

#include "app/accounts/session_sign_out.h"

#include <memory>

namespace tavelin {

class SignOut;

// The accounts header's sign-out: the session's own sign-out, which always
// wipes the user's local traces; a failure to reach the service is logged by
// the use case and changes nothing here.
class UserSignOut final : public SessionSignOut {
public:
    explicit UserSignOut(std::shared_ptr<SignOut> signOut) : signOut_(std::move(signOut)) {}

    QCoro::Task<> signOut() override;

private:
    std::shared_ptr<SignOut> signOut_;
};

} // namespace tavelin

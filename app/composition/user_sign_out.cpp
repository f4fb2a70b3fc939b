/*
 * Passes the sign-out on to the session's use case and finishes when that does.
 */
#include "app/composition/user_sign_out.h"

#include "app/users/session/auth_use_cases.h"

namespace tavelin {

QCoro::Task<> UserSignOut::signOut()
{
    auto signingOut = signOut_->call();
    co_await std::move(signingOut);
}

} // namespace tavelin

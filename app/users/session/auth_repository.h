#pragma once

#include "app/users/session/auth_operations.h"

namespace tavelin {

// The one repository of the session, through which every sign-in use case
// and screen goes. On top of the remote operations it keeps the local
// traces of the user: sign-ins that end signed in cache the user, the
// current user falls back to the cached one, and a sign-out (or a status
// check that finds the session gone) wipes the user's local data, even when
// the service cannot be reached. A check that could not finish counts as
// signed in while a session user exists.
class AuthRepository : public AuthOperations {};

} // namespace tavelin

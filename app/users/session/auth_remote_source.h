#pragma once

#include "app/users/session/auth_operations.h"

namespace tavelin {

// The remote half of every session operation: the calls to the auth service
// of the Tavelin service. Its current user is the session's, read locally.
class AuthRemoteSource : public AuthOperations {};

} // namespace tavelin

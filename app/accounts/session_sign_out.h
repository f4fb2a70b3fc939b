#pragma once

#include <QCoroTask>

namespace tavelin {

// Ends the user's session with the Tavelin service: the accounts page's
// "sign out". The composition root decides what stands behind it.
class SessionSignOut {
public:
    virtual ~SessionSignOut() = default;
    virtual QCoro::Task<> signOut() = 0;
};

} // namespace tavelin

#pragma once

#include <QCoroTask>
#include <QString>

namespace tavelin {

// Deletes the locally cached provider accounts of one user, for when the
// signed-in user's local traces must go.
class AccountCacheWiper {
public:
    virtual ~AccountCacheWiper() = default;
    virtual QCoro::Task<> clearAll(QString userId) = 0;
};

} // namespace tavelin

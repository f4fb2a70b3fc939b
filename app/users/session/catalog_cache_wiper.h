#pragma once

#include <QCoroTask>

namespace tavelin {

// Deletes the cached catalogue of every provider account, for when the
// signed-in user's local traces must go. Failures are the wiper's to log;
// it never raises.
class CatalogCacheWiper {
public:
    virtual ~CatalogCacheWiper() = default;
    virtual QCoro::Task<> clearAll() = 0;
};

} // namespace tavelin

#pragma once

#include "app/core/analytics_profile.h"

#include <QCoroTask>

#include <optional>

namespace tavelin {

// Where the on-device analytics profile is stored. Read and write failures
// reach the caller.
class AnalyticsProfileStore {
public:
    virtual ~AnalyticsProfileStore() = default;
    virtual QCoro::Task<std::optional<AnalyticsProfile>> read() = 0;
    virtual QCoro::Task<> write(AnalyticsProfile profile) = 0;
};

} // namespace tavelin

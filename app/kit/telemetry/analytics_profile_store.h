#pragma once

#include "app/kit/telemetry/analytics_profile.h"
#include "app/storage/record_store.h"

namespace tavelin {

// The on-device analytics profile in the record store, under the type name
// "AnalyticsProfile". Read and write failures reach the caller.
class AnalyticsProfileStore final : public RecordStore<AnalyticsProfile> {
public:
    using RecordStore::RecordStore;
};

} // namespace tavelin

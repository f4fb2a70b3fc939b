#pragma once

#include "app/catalog/record_store.h"
#include "app/core/analytics_profile.h"

namespace tavelin {

// The on-device analytics profile in the record store, under the type name
// "AnalyticsProfile". Read and write failures reach the caller.
class AnalyticsProfileStore final : public RecordStore<AnalyticsProfile> {
public:
    using RecordStore::RecordStore;
};

} // namespace tavelin

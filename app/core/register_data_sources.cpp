#include "app/core/service_registrations.h"

#include "app/catalog/recent_searches.h"
#include "app/core/service_locator.h"
#include "app/core/stored_record.h"
#include "app/sources/provider_account.h"

namespace tavelin {

void registerDataSources(ServiceLocator& locator)
{
    // Typed record readers: each rebuilds its record from the decoded JSON object.
    registerRecordReader<CachedAccount>(locator);
    registerRecordReader<RecentSearches>(locator);
}

} // namespace tavelin

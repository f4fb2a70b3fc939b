#include "app/core/service_registrations.h"

#include "app/core/backend_access.h"
#include "app/core/service_locator.h"

namespace tavelin {

void registerDataSources(ServiceLocator& locator)
{
    locator.registerLazySingleton<BackendClient>([] { return backendClientInstance(); });
}

} // namespace tavelin

#include "app/core/service_registrations.h"

#include "app/core/app_logger.h"
#include "app/core/service_locator.h"
#include "app/sources/xtream_client_cache.h"

namespace tavelin {

void registerDataSources(ServiceLocator& locator)
{
    locator.registerLazySingleton<XtreamClientProvider>(
        [&locator] { return std::make_shared<XtreamClientCache>(locator.get<AppLogger>()); });
}

} // namespace tavelin

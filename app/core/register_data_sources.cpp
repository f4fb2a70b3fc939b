#include "app/core/service_registrations.h"

#include "app/core/service_locator.h"

namespace tavelin {

void registerDataSources(ServiceLocator& locator)
{
    (void)locator;
}

} // namespace tavelin

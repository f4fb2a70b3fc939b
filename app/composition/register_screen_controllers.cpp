#include "app/composition/service_registrations.h"

#include "app/core/service_locator.h"

namespace tavelin {

void registerScreenControllers(ServiceLocator& locator)
{
    (void)locator;
}

} // namespace tavelin

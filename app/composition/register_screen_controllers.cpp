#include "app/composition/service_registrations.h"

#include "app/catalog/lists/category_visibility_page_controller.h"
#include "app/core/service_locator.h"
#include "app/sources/accounts/screens/accounts_screen.h"

namespace tavelin {

void registerScreenControllers(ServiceLocator& locator)
{
    locator.registerFactory<AccountsScreen>([] { return std::make_shared<AccountsScreen>(); });
    locator.registerFactory<CategoryVisibilityPageController>([] { return std::make_shared<CategoryVisibilityPageController>(); });
}

} // namespace tavelin

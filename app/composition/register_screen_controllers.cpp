#include "app/composition/service_registrations.h"

#include "app/catalog/lists/category_visibility_page_controller.h"
#include "app/core/service_locator.h"
#include "app/users/signin/login_screen_controller.h"
#include "app/users/signin/sign_up_screen_controller.h"

namespace tavelin {

void registerScreenControllers(ServiceLocator& locator)
{
    locator.registerFactory<CategoryVisibilityPageController>([] { return std::make_shared<CategoryVisibilityPageController>(); });
    // A new one per sign-in page, each with its own AuthController.
    locator.registerFactory<LoginScreenController>([] { return std::make_shared<LoginScreenController>(); });
    locator.registerFactory<SignUpScreenController>([] { return std::make_shared<SignUpScreenController>(); });
}

} // namespace tavelin

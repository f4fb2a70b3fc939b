#include "app/composition/app_routes.h"

#include "app/accounts/accounts_screen.h"
#include "app/browse/categories/category_visibility_page_controller.h"
#include "app/browse/detail/content_detail_route.h"
#include "app/browse/favorites/favorites_page_controller.h"
#include "app/browse/home/home_route.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/playerpage/player_screen_controller.h"
#include "app/root/gate/follow_gate.h"
#include "app/signin/login_screen_controller.h"
#include "app/signin/sign_up_screen_controller.h"
#include "app/useraccount/change_password_screen.h"
#include "app/useraccount/delete_account_screen.h"
#include "app/useraccount/forgot_password_screen.h"
#include "app/tvlogin/approve_tv_login_screen_controller.h"

namespace tavelin {

RouteTable appRouteTable()
{
    // In the order of the screens' owners: sign-in, accounts, home and
    // browsing, settings, support, the gate, the player. One line per page.
    return {
        loginRoute(),
        signUpRoute(),
        forgotPasswordRoute(),
        accountManagementRoute(),
        addAccountRoute(),
        homeRoute(),
        categoryVisibilityRoute(),
        contentDetailRouteEntry(),
        favoritesRouteEntry(),
        changePasswordRoute(),
        deleteAccountRoute(),
        approveTvLoginRoute(),
        appGateRouteEntry(),
        playerRouteEntry(),
    };
}

void registerAppRoutes(NavigationService& navigation)
{
    navigation.registerRoutes(appRouteTable());
}

} // namespace tavelin

/*
 * Builds the program's route table and hands it to the navigation service. Each library supplies
 * the RouteEntry of its page, and controllerFromContainer puts a factory into it that asks the
 * service container for the page's controller. The factory runs later, when createController is
 * called, so building or registering the table creates none of these controllers. Their types have
 * to be registered in the ServiceLocator before such a page is opened, which is why start-up runs
 * configureServices ahead of registerRoutes.
 */
#include "app/composition/app_routes.h"

#include "app/accounts/accounts_screen.h"
#include "app/browse/categories/category_visibility_page_controller.h"
#include "app/browse/detail/content_detail_route.h"
#include "app/browse/detail/content_details_controller.h"
#include "app/browse/favorites/favorites_page_controller.h"
#include "app/browse/home/home_controller.h"
#include "app/browse/home/home_route.h"
#include "app/browse/search/search_controller.h"
#include "app/browse/search/search_route.h"
#include "app/core/service_locator.h"
#include "app/helpdesk/create/create_support_ticket_screen.h"
#include "app/helpdesk/list/support_tickets_screen.h"
#include "app/helpdesk/thread/support_thread_screen.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/playerpage/player_screen_controller.h"
#include "app/root/gate/follow_gate.h"
#include "app/settings/tv/tv_settings_screen.h"
#include "app/signin/login_screen_controller.h"
#include "app/signin/sign_up_screen_controller.h"
#include "app/useraccount/change_password_screen.h"
#include "app/useraccount/delete_account_screen.h"
#include "app/useraccount/forgot_password_screen.h"
#include "app/tvlogin/approve_tv_login_screen_controller.h"

namespace tavelin {
namespace {

// The page's controller from the container, a new one for each page, as
// the screen controllers' registrations make it.
template <class Controller>
RouteEntry controllerFromContainer(RouteEntry entry)
{
    // The lambda captures nothing and replaces a factory the entry already carried. It asks the
    // shared locator, whereas the start-up steps register into the one they were given, so both
    // have to be the same object for the page to find its services.
    entry.createController = [] { return ServiceLocator::instance().get<Controller>(); };
    return entry;
}

} // namespace

// Three entries go in as their libraries made them: addAccountRoute, tvLanguageRoute and
// appGateRouteEntry. The other seventeen are wrapped; loginRoute(), for one, keeps its other
// fields and gains a factory for LoginScreenController.
RouteTable appRouteTable()
{
    // In the order of the screens' owners: sign-in, accounts, home and
    // browsing, settings, support, the gate, the player. One line per page.
    return {
        controllerFromContainer<LoginScreenController>(loginRoute()),
        controllerFromContainer<SignUpScreenController>(signUpRoute()),
        controllerFromContainer<ForgotPasswordScreen>(forgotPasswordRoute()),
        controllerFromContainer<AccountsScreen>(accountManagementRoute()),
        addAccountRoute(),
        controllerFromContainer<HomeController>(homeRoute()),
        controllerFromContainer<CategoryVisibilityPageController>(categoryVisibilityRoute()),
        controllerFromContainer<ContentDetailsController>(contentDetailRouteEntry()),
        controllerFromContainer<FavoritesPageController>(favoritesRouteEntry()),
        controllerFromContainer<SearchController>(searchRouteEntry()),
        controllerFromContainer<ChangePasswordScreen>(changePasswordRoute()),
        controllerFromContainer<DeleteAccountScreen>(deleteAccountRoute()),
        controllerFromContainer<ApproveTvLoginScreenController>(approveTvLoginRoute()),
        controllerFromContainer<TvSettingsScreen>(tvSettingsRoute()),
        tvLanguageRoute(),
        controllerFromContainer<SupportTicketsScreen>(supportTicketsRoute()),
        controllerFromContainer<CreateSupportTicketScreen>(createSupportTicketRoute()),
        controllerFromContainer<SupportThreadScreen>(supportThreadRoute()),
        appGateRouteEntry(),
        controllerFromContainer<PlayerScreenController>(playerRouteEntry()),
    };
}

// A retried start-up comes here again, since ProgramStartupSteps::registerRoutes guards this call
// with no flag.
void registerAppRoutes(NavigationService& navigation)
{
    navigation.registerRoutes(appRouteTable());
}

} // namespace tavelin

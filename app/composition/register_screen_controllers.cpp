/*
 * Registers the controllers behind the pages as factories, so each lookup makes a new object for
 * the page that asked, and installs three process-wide hooks that link the screens to the player
 * menus and the app root. The two root hooks are plain functions that ask for the current root
 * whenever they are called. They therefore cope with a root that is absent or has been replaced.
 */
#include "app/composition/service_registrations.h"

#include "app/accounts/accounts_screen.h"
#include "app/browse/categories/category_visibility_page_controller.h"
#include "app/browse/detail/content_details_controller.h"
#include "app/browse/favorites/favorites_page_controller.h"
#include "app/browse/home/home_controller.h"
#include "app/browse/home/user_list_holders.h"
#include "app/browse/search/search_controller.h"
#include "app/core/service_locator.h"
#include "app/helpdesk/create/create_support_ticket_screen.h"
#include "app/helpdesk/list/support_tickets_screen.h"
#include "app/helpdesk/thread/support_thread_screen.h"
#include "app/kit/localization/translator.h"
#include "app/playerpage/menus/player_screen_menus.h"
#include "app/playerpage/player_screen_controller.h"
#include "app/root/app_root.h"
#include "app/settings/tv/tv_settings_screen.h"
#include "app/signin/login_screen_controller.h"
#include "app/signin/sign_up_screen_controller.h"
#include "app/tvlogin/approve_tv_login_screen_controller.h"
#include "app/useraccount/change_password_screen.h"
#include "app/useraccount/delete_account_screen.h"
#include "app/useraccount/forgot_password_screen.h"

namespace tavelin {
namespace {

// The app root's user lists, shared by every screen while the root is shown.
std::optional<UserListHolders> rootUserLists()
{
    // The root is fetched on each call and never stored, so an empty result means only that no
    // root exists right now.
    AppRoot* root = AppRoot::current();
    if (!root) return std::nullopt;
    // The initialisers are matched by position, so their order must follow the member order of
    // UserListHolders.
    return UserListHolders{root->favorites(), root->watchLater(), root->continueWatching(), root->categoryVisibility(), root->nowNext()};
}

// The window's snack bar is the app root's.
void showRootSnack(const QString& key)
{
    // Without a root there is no snack bar, and the message is dropped, not queued for later.
    AppRoot* root = AppRoot::current();
    if (!root) return;
    // The signal carries the translated text, not the key. The global locator is used because the
    // hook is a plain function and can capture nothing.
    Q_EMIT root->snackRequested(ServiceLocator::instance().get<Translator>()->t(key));
}

} // namespace

void registerScreenControllers(ServiceLocator& locator)
{
    // The factories in this function pass no arguments and capture no locator, unlike those of the
    // state holders.
    locator.registerFactory<AccountsScreen>([] { return std::make_shared<AccountsScreen>(); });
    locator.registerFactory<HomeController>([] { return std::make_shared<HomeController>(); });
    locator.registerFactory<CategoryVisibilityPageController>([] { return std::make_shared<CategoryVisibilityPageController>(); });
    locator.registerFactory<ContentDetailsController>([] { return std::make_shared<ContentDetailsController>(); });
    locator.registerFactory<FavoritesPageController>([] { return std::make_shared<FavoritesPageController>(); });
    locator.registerFactory<SearchController>([] { return std::make_shared<SearchController>(); });
    locator.registerFactory<PlayerScreenController>([] { return std::make_shared<PlayerScreenController>(); });
    // The top-bar buttons open the subtitle, audio, aspect and settings menus.
    PlayerScreenController::setMenuHooks(PlayerScreenMenus::hooks());
    // The function itself is handed over, not its result, so this line may run before any root
    // exists. The menu hooks above differ: hooks() is called at once and its result is stored.
    UserListHolders::setRootSource(rootUserLists);
    AuthScreenController::setWindowSnacks(showRootSnack);
    // A new one per sign-in page, each with its own AuthController.
    locator.registerFactory<LoginScreenController>([] { return std::make_shared<LoginScreenController>(); });
    locator.registerFactory<SignUpScreenController>([] { return std::make_shared<SignUpScreenController>(); });
    // The account's own pages and the TV approval, one controller per page.
    locator.registerFactory<ForgotPasswordScreen>([] { return std::make_shared<ForgotPasswordScreen>(); });
    locator.registerFactory<ChangePasswordScreen>([] { return std::make_shared<ChangePasswordScreen>(); });
    locator.registerFactory<DeleteAccountScreen>([] { return std::make_shared<DeleteAccountScreen>(); });
    locator.registerFactory<ApproveTvLoginScreenController>([] { return std::make_shared<ApproveTvLoginScreenController>(); });
    // The remote-control settings list, never opened by the desktop shell.
    locator.registerFactory<TvSettingsScreen>([] { return std::make_shared<TvSettingsScreen>(); });
    locator.registerFactory<SupportTicketsScreen>([] { return std::make_shared<SupportTicketsScreen>(); });
    locator.registerFactory<CreateSupportTicketScreen>([] { return std::make_shared<CreateSupportTicketScreen>(); });
    locator.registerFactory<SupportThreadScreen>([] { return std::make_shared<SupportThreadScreen>(); });
}

} // namespace tavelin

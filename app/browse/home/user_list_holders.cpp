#include "app/browse/home/user_list_holders.h"

#include "app/catalog/guide/now_next_controller.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/core/service_locator.h"
#include "app/shell/root/app_root.h"

namespace tavelin {

UserListHolders UserListHolders::shared()
{
    if (AppRoot* root = AppRoot::current()) {
        return {root->favorites(), root->watchLater(), root->continueWatching(), root->categoryVisibility(), root->nowNext()};
    }
    ServiceLocator& locator = ServiceLocator::instance();
    return {locator.get<FavoritesController>(), locator.get<WatchLaterController>(), locator.get<ContinueWatchingController>(),
        locator.get<CategoryVisibilityController>(), locator.get<NowNextController>()};
}

} // namespace tavelin

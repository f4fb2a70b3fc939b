/*
 * Picks the set of controllers a screen works with: those reported by the installed root source,
 * or else those the service locator hands out.
 */
#include "app/browse/home/user_list_holders.h"

#include "app/catalog/guide/now_next_controller.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/core/service_locator.h"

namespace tavelin {
namespace {

UserListHolders::RootSource& rootSource()
{
    static UserListHolders::RootSource source;
    return source;
}

} // namespace

void UserListHolders::setRootSource(RootSource source) { rootSource() = std::move(source); }

UserListHolders UserListHolders::shared()
{
    // An empty std::function counts as false, so this is skipped until a source is installed. An
    // installed source may still answer nullopt, which leads to the container too.
    if (rootSource()) {
        if (std::optional<UserListHolders> root = rootSource()()) return *std::move(root);
    }
    ServiceLocator& locator = ServiceLocator::instance();
    return {locator.get<FavoritesController>(), locator.get<WatchLaterController>(), locator.get<ContinueWatchingController>(),
        locator.get<CategoryVisibilityController>(), locator.get<NowNextController>()};
}

} // namespace tavelin

#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class CategoryVisibilityController;
class ContinueWatchingController;
class FavoritesController;
class NowNextController;
class WatchLaterController;

// The app-wide user-list holders every screen shares: one favourites list,
// one watch-later list, one continue-watching list for the run.
struct UserListHolders {
    std::shared_ptr<FavoritesController> favorites;
    std::shared_ptr<WatchLaterController> watchLater;
    std::shared_ptr<ContinueWatchingController> continueWatching;
    std::shared_ptr<CategoryVisibilityController> categoryVisibility;
    std::shared_ptr<NowNextController> nowNext;

    // The ones the app root hands to every screen; without a root (a page
    // shown on its own) the container's.
    static UserListHolders shared();

    // The app root's holders while a root is shown, none otherwise;
    // installed by whoever builds the root.
    using RootSource = std::function<std::optional<UserListHolders>()>;
    static void setRootSource(RootSource source);
};

} // namespace tavelin

/*
 * Opens the player page once the mini player, if a way to dismiss it was given, has been
 * dismissed.
 */
#include "app/browse/home/open_player_route.h"

#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/screen_controller.h"

#include <QPointer>

namespace tavelin {

QCoro::Task<> openPlayerRoute(ScreenController& controller, NavigationService& navigation, PlayerPageParams params,
    DismissMiniPlayer dismissMiniPlayer)
{
    const QPointer<ScreenController> screen(&controller);
    const QPointer<NavigationService> navigator(&navigation);
    if (dismissMiniPlayer) {
        auto dismissing = dismissMiniPlayer();
        co_await std::move(dismissing);
    }
    // The screen or the navigation service may have gone during the wait, so only the guarded
    // pointers are used.
    if (!screen || !screen->isMounted() || !navigator) co_return;
    auto pushing = navigator->push(QStringLiteral("player"), QVariant::fromValue(params));
    co_await std::move(pushing);
}

} // namespace tavelin

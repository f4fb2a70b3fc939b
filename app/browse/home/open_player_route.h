#pragma once

#include "app/player/engine/player_page_params.h"

#include <QCoroTask>

#include <functional>

namespace tavelin {

class NavigationService;
class ScreenController;

// Closes a minimised player and waits until its window is restored; the
// player's mini player provides it. Without one there is nothing to close.
using DismissMiniPlayer = std::function<QCoro::Task<>()>;

// Opens the player from a screen: the mini player goes first, then, while
// the screen's page is still shown, the route "player" is pushed. Completes
// when the player route has closed again.
QCoro::Task<> openPlayerRoute(ScreenController& controller, NavigationService& navigation, PlayerPageParams params,
    DismissMiniPlayer dismissMiniPlayer);

} // namespace tavelin

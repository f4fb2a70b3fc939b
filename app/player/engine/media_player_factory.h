#pragma once

#include "app/player/engine/media_engine.h"
#include "app/player/engine/mpv_core.h"

#include <memory>

namespace tavelin {

// The engine of a new player controller. The desktop build plays through
// libmpv only; asking for the TV flavour's native player is an error here.
// The engine is deleted from the event loop, never inside one of its own
// event deliveries.
std::shared_ptr<MediaEngine> createMediaPlayer(bool useNativePlayer, const MpvCoreConfig& config = {});

} // namespace tavelin

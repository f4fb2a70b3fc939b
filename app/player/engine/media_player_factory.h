#pragma once

#include "app/player/engine/media_engine.h"
#include "app/player/engine/mpv_core.h"

#include <memory>

namespace tavelin {

// The engine of a new player controller. The desktop build plays through
// libmpv only; asking for the TV flavour's native player is an error here.
// The engine is deleted from the event loop, never inside one of its own
// event deliveries. Without a library, the program's own (waiting for its
// load); when it did not load, the engine refuses every call with the reason.
std::shared_ptr<MediaEngine> createMediaPlayer(
    bool useNativePlayer, const MpvCoreConfig& config = {}, std::shared_ptr<const MpvLibrary> library = {});

} // namespace tavelin

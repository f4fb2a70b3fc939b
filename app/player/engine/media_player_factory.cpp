#include "app/player/engine/media_player_factory.h"

#include "app/player/engine/mpv_engine.h"

namespace tavelin {

std::shared_ptr<MediaEngine> createMediaPlayer(bool useNativePlayer, const MpvCoreConfig& config)
{
    if (useNativePlayer) throw StateError(QStringLiteral("The native TV player is not part of the desktop build"));
    return std::shared_ptr<MediaEngine>(new MpvEngine(config), [](MediaEngine* engine) {
        engine->dispose();
        engine->deleteLater();
    });
}

} // namespace tavelin

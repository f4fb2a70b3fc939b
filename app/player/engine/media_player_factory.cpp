#include "app/player/engine/media_player_factory.h"

#include "app/player/engine/mpv_engine.h"
#include "app/player/engine/unavailable_engine.h"

namespace tavelin {

std::shared_ptr<MediaEngine> createMediaPlayer(bool useNativePlayer, const MpvCoreConfig& config, std::shared_ptr<const MpvLibrary> library)
{
    if (useNativePlayer) throw StateError(QStringLiteral("The native TV player is not part of the desktop build"));
    MediaEngine* engine = nullptr;
    try {
        engine = new MpvEngine(config, std::move(library));
    } catch (const EngineUnavailableError& error) {
        // Other errors, such as an option libmpv refused, go on to the caller.
        engine = new UnavailableEngine(error.text());
    }
    // dispose() ends the engine's work at once; only the object's deletion is deferred.
    return std::shared_ptr<MediaEngine>(engine, [](MediaEngine* made) {
        made->dispose();
        made->deleteLater();
    });
}

} // namespace tavelin

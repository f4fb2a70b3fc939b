/*
 * Builds the track lists shown until the engine reports real tracks.
 */
#include "app/player/engine/playback_state.h"

namespace tavelin {

TrackLists TrackLists::initial()
{
    const QList<MediaTrack> pseudo{MediaTrack::autoTrack(), MediaTrack::noTrack()};
    return {pseudo, pseudo, pseudo};
}

} // namespace tavelin

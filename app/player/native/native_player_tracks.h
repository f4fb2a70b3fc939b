#pragma once

#include "app/player/engine/playback_state.h"

#include <QVariantList>

namespace tavelin {

struct NativeTracks {
    TrackLists lists;
    TrackSelection selection;
};

// The track lists of a native "state" event: maps with "id", "title",
// "language", "codec", "type" and "selected". Tracks of other types are
// skipped; a selected track becomes its kind's selection, and the kinds
// without one keep `previous`.
NativeTracks readNativeTracks(const QVariantList& tracks, const TrackSelection& previous);

} // namespace tavelin

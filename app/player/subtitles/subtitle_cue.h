#pragma once

#include "app/player/engine/playback_state.h"

#include <QList>
#include <QString>

namespace tavelin {

// One timed text of a subtitle file: shown from start until (not including)
// end. The text has no styling tags, is never empty, and keeps its line
// breaks as "\n".
struct SubtitleCue {
    Micros start{0};
    Micros end{0};
    QString text;

    bool operator==(const SubtitleCue&) const = default;
};

using SubtitleCues = QList<SubtitleCue>;

} // namespace tavelin

#include "app/player/session/start_check.h"

namespace tavelin {

StartCheckResult judgeStart(const StartProbe& probe)
{
    if (probe.outputWidth.value_or(0) > 0) return {StartVerdict::picture, false};
    // A radio stream: more than one move proves the audio really plays.
    if (!probe.hasVideoTrack && probe.hasAudioTrack && probe.playing && probe.positionAdvances > 1) return {StartVerdict::audioOnly, false};
    if (probe.buffering && !probe.extended) return {StartVerdict::extend, false};
    return {StartVerdict::failed, !probe.hasVideoTrack && probe.hardwareDecoding};
}

} // namespace tavelin

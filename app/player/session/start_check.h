#pragma once

#include <chrono>
#include <optional>

namespace tavelin {

// What the start check sees when its timer fires.
struct StartProbe {
    // The width of the engine's video output: set up once a frame was
    // decoded (the size the container announces proves nothing).
    std::optional<int> outputWidth;
    bool hasVideoTrack = false;
    bool hasAudioTrack = false;
    bool playing = false;
    bool buffering = false;
    // Times the position moved forward since the attempt began.
    int positionAdvances = 0;
    // The check already waited once more while the engine buffered.
    bool extended = false;
    bool hardwareDecoding = true;
};

enum class StartVerdict {
    // A picture arrived.
    picture,
    // No video at all, but the audio plays and moves.
    audioOnly,
    // Still buffering: wait once more.
    extend,
    // Nothing came: try the next rung of the ladder.
    failed,
};

struct StartCheckResult {
    StartVerdict verdict = StartVerdict::failed;
    // A failed start without any video track moves past the rung without
    // hardware decoding, which could not help.
    bool switchOffHardwareDecoding = false;

    bool operator==(const StartCheckResult&) const = default;
};

// How long an attempt may take to show a picture (or moving audio); a start
// that is still buffering then gets the same time once more.
inline constexpr std::chrono::seconds kStartCheckDelay{6};

// The text a failed start goes into the retry loop with; it classifies as a
// network failure.
inline constexpr const char* kNoVideoAfterTimeout = "no video after timeout";

StartCheckResult judgeStart(const StartProbe& probe);

} // namespace tavelin

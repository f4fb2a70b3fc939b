#pragma once

#include <QRectF>
#include <QString>

namespace tavelin {

// What the platform's picture-in-picture is doing. All false on a platform
// without it, the desktop among them.
struct PictureInPictureState {
    bool supported = false;
    bool available = false;
    bool active = false;
    // The platform shows the video in a window of its own.
    bool nativeWindow = false;
    bool transitioning = false;

    bool chromeHidden() const { return !nativeWindow && (active || transitioning); }
    // The app's own window has become the small player.
    bool windowPlayer() const { return active && !nativeWindow; }

    bool operator==(const PictureInPictureState&) const = default;
};

// The video's rectangle as fractions of the window: left, top, right, bottom.
struct VideoFrameFractions {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;

    bool operator==(const VideoFrameFractions&) const = default;
};

struct PictureInPictureLabels {
    QString play;
    QString pause;
    QString rewind;
    QString forward;

    bool operator==(const PictureInPictureLabels&) const = default;
};

// What "configure" tells the platform.
struct PictureInPictureConfig {
    bool enabled = false;
    bool autoEnter = false;
    bool playing = false;
    bool seekable = false;
    int width = 0;
    int height = 0;
    VideoFrameFractions frame;
    PictureInPictureLabels labels;

    // What is sent when a player screen closes.
    static PictureInPictureConfig reset() { return {}; }
    bool operator==(const PictureInPictureConfig&) const = default;
};

// What the player screen reports about its video.
struct PictureInPictureFrameInput {
    bool playing = false;
    // Not live.
    bool seekable = false;
    int width = 0;
    int height = 0;
    VideoFrameFractions frame;
    // Set while the player shows an error.
    bool blocked = false;

    bool operator==(const PictureInPictureFrameInput&) const = default;
};

enum class PictureInPictureAction { togglePlayback, rewind, forward, pause };

} // namespace tavelin

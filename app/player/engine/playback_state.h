#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace tavelin {

// Media positions and durations; the engine reports seconds as reals, the
// player keeps whole microseconds.
using Micros = std::chrono::microseconds;

// The three kinds of track a medium has.
enum class TrackKind { video, audio, subtitle };

// How the picture fills the view.
enum class VideoFit { contain, cover, fill, fitWidth, fitHeight };

// One track as the engine describes it. Every list also holds two pseudo
// tracks: "auto" (the engine chooses) and "no" (the track kind is off).
struct MediaTrack {
    static inline const QString kAutoId = QStringLiteral("auto");
    static inline const QString kNoId = QStringLiteral("no");

    QString id;
    std::optional<QString> title;
    std::optional<QString> language;

    static MediaTrack autoTrack() { return {kAutoId, std::nullopt, std::nullopt}; }
    static MediaTrack noTrack() { return {kNoId, std::nullopt, std::nullopt}; }
    // A track of the media, not one of the two pseudo tracks.
    bool isReal() const { return id != kAutoId && id != kNoId; }

    bool operator==(const MediaTrack&) const = default;
};

struct TrackLists {
    QList<MediaTrack> video;
    QList<MediaTrack> audio;
    QList<MediaTrack> subtitle;

    // Each list holds only "auto" and "no".
    static TrackLists initial();
    bool operator==(const TrackLists&) const = default;
};

struct TrackSelection {
    MediaTrack video = MediaTrack::autoTrack();
    MediaTrack audio = MediaTrack::autoTrack();
    MediaTrack subtitle = MediaTrack::autoTrack();

    bool operator==(const TrackSelection&) const = default;
};

// The player's state as every view of it reads it. A value: a change is a
// copy with some fields replaced, and two states are equal when every field is.
struct PlaybackState {
    Micros position{0};
    Micros duration{0};
    bool playing = false;
    bool completed = false;
    bool buffering = false;
    TrackLists tracks = TrackLists::initial();
    TrackSelection selectedTracks;
    VideoFit videoFit = VideoFit::contain;
    bool controlsVisible = true;
    // Translated text of the error shown over the player; empty when none.
    QString errorMessage;
    bool isLive = false;
    Micros liveLag{0};
    // The position shown while the seek bar is dragged.
    std::optional<Micros> seekPreview;
    int seekFeedbackCount = 0;
    Micros lastSeekOffset{0};
    // 0 to 100.
    int volume = 100;
    bool fullscreen = false;
    bool pointerVisible = true;
    bool reconnecting = false;
    bool audioOnly = false;
    // The running open retry and the total shown next to it; 0 when none.
    int retryAttempt = 0;
    int retryTotal = 0;
    double speed = 1.0;
    int sleepTimerMinutes = 0;

    bool operator==(const PlaybackState&) const = default;
};

} // namespace tavelin

#pragma once

#include "app/player/engine/playback_state.h"
#include "app/player/settings/track_choice.h"

#include <QString>

#include <optional>

namespace tavelin {

// What the automatic choice of one track kind found: whether it is settled
// for this start, and the track to select (none when the current one stays).
struct AutoTrackChoice {
    bool done = false;
    std::optional<MediaTrack> select;

    bool operator==(const AutoTrackChoice&) const = default;
};

// The first real video track, when the video is off and the medium has one.
std::optional<MediaTrack> autoVideoTrack(const TrackLists& tracks, const TrackSelection& selected);

// The first real audio track of the remembered language, else of the
// preferred one. Not done while no track of that language is listed: the
// next track list is tried again.
AutoTrackChoice autoAudioTrack(const TrackLists& tracks, const TrackSelection& selected, const std::optional<TrackChoice>& choice,
    const QString& preferredLanguage);

// The remembered subtitle (or subtitles off); without one, a full subtitle in
// the preferred language when the audio is in another language.
AutoTrackChoice autoSubtitleTrack(const TrackLists& tracks, const TrackSelection& selected, const std::optional<TrackChoice>& choice,
    const QString& preferredLanguage);

// The first real subtitle of the language with the qualifier; else the first
// of the language that is forced exactly when a forced one is wanted.
std::optional<MediaTrack> findSubtitleTrack(const QList<MediaTrack>& subtitles, const QString& language, const QString& qualifier);

// The choice after the user picked an audio track: its language, or the
// language remembered before when it has none we know.
TrackChoice withAudioTrack(TrackChoice current, const MediaTrack& track);
// The choice after the user picked a subtitle track, or the off entry ("no").
TrackChoice withSubtitleTrack(TrackChoice current, const MediaTrack& track);

} // namespace tavelin

/*
 * Picks video, audio and subtitle tracks for an item from the viewer's stored choice and preferred
 * language, and updates that choice when a track is picked by hand. Tracks are compared by the
 * language and qualifier detected from their tag and title, so a choice carries over to items with
 * other track ids. The automatic functions only return a decision; applying it is left to the
 * caller.
 */
#include "app/player/tracks/track_selection.h"

#include "app/player/tracks/track_language.h"

namespace tavelin {
namespace {

const QString kForced = QStringLiteral("forced");

std::optional<TrackLanguage> readingOf(const MediaTrack& track)
{
    if (!track.isReal()) return std::nullopt;
    return detectTrackLanguage(track.title, track.language);
}

bool hasRealTrack(const QList<MediaTrack>& tracks)
{
    for (const MediaTrack& track : tracks) {
        if (track.isReal()) return true;
    }
    return false;
}

AutoTrackChoice selectUnlessSelected(const MediaTrack& track, const MediaTrack& selected)
{
    // No track is handed back when the wanted one is already on, so the caller has nothing to
    // switch.
    if (track.id == selected.id) return {true, std::nullopt};
    return {true, track};
}

} // namespace

std::optional<MediaTrack> autoVideoTrack(const TrackLists& tracks, const TrackSelection& selected)
{
    // Acts only when no video is selected, leaving an existing selection alone.
    if (selected.video.id != MediaTrack::kNoId) return std::nullopt;
    for (const MediaTrack& track : tracks.video) {
        if (track.isReal()) return track;
    }
    return std::nullopt;
}

AutoTrackChoice autoAudioTrack(const TrackLists& tracks, const TrackSelection& selected, const std::optional<TrackChoice>& choice,
    const QString& preferredLanguage)
{
    // A stored language replaces the preferred one entirely: if no track has it, the preferred
    // language is not tried.
    const QString wanted = choice && choice->audioLanguage ? *choice->audioLanguage : preferredLanguage;
    for (const MediaTrack& track : tracks.audio) {
        const std::optional<TrackLanguage> reading = readingOf(track);
        if (reading && reading->code == wanted) return selectUnlessSelected(track, selected.audio);
    }
    return {};
}

AutoTrackChoice autoSubtitleTrack(const TrackLists& tracks, const TrackSelection& selected, const std::optional<TrackChoice>& choice,
    const QString& preferredLanguage)
{
    if (choice && choice->subtitlesOff) return {true, MediaTrack::noTrack()};
    if (choice && choice->subtitleLanguage) {
        const std::optional<MediaTrack> found = findSubtitleTrack(tracks.subtitle, *choice->subtitleLanguage, choice->subtitleQualifier);
        // A stored language that is missing here also ends the search, without going on to the
        // rules for the preferred language.
        if (!found) return {};
        return {true, *found};
    }
    if (!hasRealTrack(tracks.subtitle)) return {};
    const MediaTrack& current = selected.subtitle;
    const std::optional<TrackLanguage> currentReading = readingOf(current);
    // A forced subtitle usually covers only foreign passages, so it counts as having no full
    // subtitle and may be replaced.
    const bool showsNothingFull = !current.isReal() || (currentReading && currentReading->qualifier == kForced);
    // A full subtitle is already on: the user or the stream chose it.
    if (!showsNothingFull) return {true, std::nullopt};
    if (!selected.audio.isReal()) return {};
    const std::optional<TrackLanguage> audio = readingOf(selected.audio);
    // Audio already in the preferred language needs no full subtitle. With "tr" preferred and
    // English audio, the loop below passes over a forced Turkish track and takes the first other
    // Turkish one.
    if (audio && audio->code == preferredLanguage) return {true, std::nullopt};
    for (const MediaTrack& track : tracks.subtitle) {
        const std::optional<TrackLanguage> reading = readingOf(track);
        if (reading && reading->code == preferredLanguage && reading->qualifier != kForced) return {true, track};
    }
    return {};
}

std::optional<MediaTrack> findSubtitleTrack(const QList<MediaTrack>& subtitles, const QString& language, const QString& qualifier)
{
    const bool wantForced = qualifier == kForced;
    std::optional<MediaTrack> fallback;
    for (const MediaTrack& track : subtitles) {
        const std::optional<TrackLanguage> reading = readingOf(track);
        if (!reading || reading->code != language) continue;
        if (reading->qualifier == qualifier) return track;
        // Remembers the first track of the language that agrees on being forced or not. Asked for
        // "sdh", a list of forced, plain and commentary tracks gives the plain one. A wish for
        // forced has no such fallback, as a forced track already matched exactly above.
        if (!fallback && (reading->qualifier == kForced) == wantForced) fallback = track;
    }
    return fallback;
}

TrackChoice withAudioTrack(TrackChoice current, const MediaTrack& track)
{
    // A track whose language cannot be read leaves the stored audio language as it was.
    if (const std::optional<TrackLanguage> reading = detectTrackLanguage(track.title, track.language)) current.audioLanguage = reading->code;
    return current;
}

TrackChoice withSubtitleTrack(TrackChoice current, const MediaTrack& track)
{
    if (track.id == MediaTrack::kNoId) {
        current.subtitleLanguage.reset();
        current.subtitleQualifier.clear();
        current.subtitlesOff = true;
        return current;
    }
    const std::optional<TrackLanguage> reading = detectTrackLanguage(track.title, track.language);
    // Unlike audio, an unreadable subtitle clears the stored language and qualifier. With
    // subtitlesOff false as well, autoSubtitleTrack then falls through to its rules for the
    // preferred language.
    current.subtitleLanguage = reading ? std::optional<QString>(reading->code) : std::nullopt;
    current.subtitleQualifier = reading ? reading->qualifier : QString();
    current.subtitlesOff = false;
    return current;
}

} // namespace tavelin

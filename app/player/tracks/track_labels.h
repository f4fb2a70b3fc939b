#pragma once

#include "app/player/engine/playback_state.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin {

class Translator;

// The menu label of a track: its language ("English", "English (Forced)")
// when the tag or the title names one, else the fallback as given.
QString trackLanguageLabel(const Translator& translator, const QString& fallback, const std::optional<QString>& tag,
    const std::optional<QString>& title);

// The label of every real audio or subtitle track of an engine list, in
// order; a track of no known language is "Audio n" or "Subtitle n" by its
// place among the real tracks (from 1).
QStringList engineTrackLabels(const Translator& translator, TrackKind kind, const QList<MediaTrack>& tracks);

} // namespace tavelin

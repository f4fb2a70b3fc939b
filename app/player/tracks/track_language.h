#pragma once

#include "app/player/engine/playback_state.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin {

// What a track's language tag and title say about it: a language code such
// as "en" or "tr", and a qualifier ("original", "forced", "sdh",
// "commentary", "dubbed" or empty).
struct TrackLanguage {
    QString code;
    QString qualifier;

    bool operator==(const TrackLanguage&) const = default;
};

// Folded alias (code, ISO 639-2 codes, English name, Turkish name in plain
// ASCII) to language code.
extern const QHash<QString, QString> LanguageAliases;
// Folded qualifier word to qualifier.
extern const QHash<QString, QString> QualifierAliases;

// Trimmed, lower case, Turkish and circumflexed letters folded to ASCII, so
// that "TÜRKÇE", "Türkçe" and "turkce" read the same.
QString foldTrackText(const QString& text);
// The words of a title, split at blanks, "|", "/", ",", brackets and parentheses.
QStringList splitTrackTitle(const std::optional<QString>& title);
// A word that is a web address rather than a description of the track.
bool isNoiseToken(const QString& token);
// The code of a language tag ("pt-BR" and "pt" give "pt"); none when the
// tag names no language we know.
std::optional<QString> languageCodeOf(const std::optional<QString>& tag);
// The tag decides the language when it names one, else the first language
// word of the title; the last qualifier word of the title is the qualifier.
// None when no language is found (a qualifier alone says nothing).
std::optional<TrackLanguage> detectTrackLanguage(const std::optional<QString>& title, const std::optional<QString>& tag);
// The language code of an engine track; none for the pseudo tracks.
std::optional<QString> trackLanguageCode(const MediaTrack& track);

} // namespace tavelin

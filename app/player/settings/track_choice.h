#pragma once

#include "app/core/json.h"

#include <QString>

#include <optional>

namespace tavelin {

// The key under which the latest manual track choice of any item is kept.
inline const QString lastTrackChoiceKey = QStringLiteral("global::last-track-choice");

// The audio and subtitle languages the user picked, kept per movie
// ("movie:" + stream id), per series ("series:" + series id) and globally.
struct TrackChoice {
    static inline const QString kRecordTypeName = QStringLiteral("TrackChoice");

    std::optional<QString> audioLanguage;
    // None when the chosen track had no recognisable language.
    std::optional<QString> subtitleLanguage;
    // "forced", "sdh", "original", "commentary", "dubbed" or empty.
    QString subtitleQualifier;
    bool subtitlesOff = false;

    // Always all four keys; an unset language is null.
    json::object toJson() const;
    // Absent or null keys take their defaults; a value of the wrong kind
    // throws AppError.
    static TrackChoice fromJson(const json::object& object);

    bool operator==(const TrackChoice&) const = default;
};

} // namespace tavelin

#pragma once

#include "app/core/json.h"

#include <QString>

#include <optional>

namespace tavelin {

// The player's settings that outlive a run. Immutable; changed copies come
// from copyWith.
struct PlayerSettings {
    static inline const QString kRecordTypeName = QStringLiteral("PlayerSettings");

    double subtitleScale = 1.0;
    // Kept and carried, though the desktop build neither shows nor reads it.
    bool lightMode = false;
    bool autoPlayNext = true;
    bool subtitleBackground = false;
    // "contain", "cover", "fill", "fitWidth" or "fitHeight".
    QString aspect = QStringLiteral("contain");

    PlayerSettings copyWith(std::optional<double> subtitleScale = std::nullopt, std::optional<bool> lightMode = std::nullopt,
        std::optional<bool> autoPlayNext = std::nullopt, std::optional<bool> subtitleBackground = std::nullopt,
        std::optional<QString> aspect = std::nullopt) const;

    // Always all five keys.
    json::object toJson() const;
    // Absent or null keys take their defaults; a value of the wrong kind
    // throws AppError.
    static PlayerSettings fromJson(const json::object& object);

    bool operator==(const PlayerSettings&) const = default;
};

} // namespace tavelin

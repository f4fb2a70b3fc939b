#pragma once

#include "app/core/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavelin {

// The program's own surface, text and accent colours.
struct ThemeColors {
    QColor background, surface, surfaceRaised, surfaceSunken, border, accent, onAccent, textPrimary, textSecondary, textMuted, shadow;

    bool operator==(const ThemeColors&) const = default;
    // Every colour interpolated toward the other set; none gives this set.
    ThemeColors lerp(const std::optional<ThemeColors>& other, double t) const;
    QVariantMap toVariantMap() const;
    static ThemeColors dark();
    static ThemeColors light();
};

// Colours over artwork and video, and the status colours.
struct StatusColors {
    QColor scrim, onScrim, onScrimMuted, artworkBackground, artworkIcon, success, info, warning, danger;

    bool operator==(const StatusColors&) const = default;
    StatusColors lerp(const std::optional<StatusColors>& other, double t) const;
    QVariantMap toVariantMap() const;
    static StatusColors dark();
    static StatusColors light();
};

// The roles of the colour scheme.
struct ColorScheme {
    bool dark = true;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer, secondary, onSecondary, secondaryContainer, onSecondaryContainer,
        tertiary, onTertiary, error, onError, errorContainer, onErrorContainer, surface, onSurface, surfaceDim, surfaceBright,
        surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest, onSurfaceVariant,
        outline, outlineVariant, scrim, inverseSurface, inverseOnSurface, inversePrimary;

    bool operator==(const ColorScheme&) const = default;
    ColorScheme lerp(const std::optional<ColorScheme>& other, double t) const;
    QVariantMap toVariantMap() const;
    static ColorScheme darkScheme();
    static ColorScheme lightScheme();
};

// One look of the program: its scheme and its two colour sets.
struct ThemeVariant {
    QString id;
    QString labelKey;
    ColorScheme scheme;
    StatusColors status;
    ThemeColors colors;

    bool operator==(const ThemeVariant&) const = default;

    static ThemeVariant dark();
    static ThemeVariant light();
    // The built-in variants in their fixed order: dark, then light.
    static const QList<ThemeVariant>& all();
    // The first variant with that id; the dark one for none or an unknown id.
    static ThemeVariant byId(const std::optional<QString>& id);
};

// The stored theme choice.
struct ThemePrefs {
    static inline const QString kRecordTypeName = QStringLiteral("ThemePrefs");

    std::optional<QString> variantId;

    bool operator==(const ThemePrefs&) const = default;
    json::object toJson() const;
    // "variantId": an optional text; another kind throws AppError.
    static ThemePrefs fromJson(const json::object& object);
};

// The straight interpolation of two colours.
QColor lerpColor(const QColor& a, const QColor& b, double t);

} // namespace tavelin

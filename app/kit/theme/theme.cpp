/*
 * Holds the two built-in looks as fixed colour tables, blends one look into another and turns
 * colour sets into maps keyed by name. A stored choice travels from JSON through ThemePrefs to
 * ThemeVariant::byId, which answers with a complete variant. The tables are filled by position, so
 * their rows must follow the order of the members in the header. A new colour therefore needs its
 * member, a row in both tables, a line in lerp and a line in toVariantMap.
 */
#include "app/kit/theme/theme.h"

#include "app/core/errors.h"
#include "app/core/message_key.h"

namespace tavelin {

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    const auto mix = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}

// Each value reads as alpha, red, green, blue, two hex digits apiece, and fromRgba keeps the
// alpha. The rows run from background to shadow in declaration order; since all are QColor, two
// swapped rows still compile and simply exchange their colours.
ThemeColors ThemeColors::dark()
{
    ThemeColors out{
        QColor::fromRgba(0xFF1A1A1Du),
        QColor::fromRgba(0xFF242428u),
        QColor::fromRgba(0xFF2E2E33u),
        QColor::fromRgba(0xFF141416u),
        QColor::fromRgba(0xFF33333Au),
        QColor::fromRgba(0xFFF2660Bu),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFFECECEFu),
        QColor::fromRgba(0xFFA8A8B0u),
        QColor::fromRgba(0xFF6B6B73u),
        QColor::fromRgba(0xFF000000u)};
    return out;
}

// Same row order as dark(). Accent, onAccent and shadow carry the same values in both sets, so a
// blend between the looks moves only the surfaces, the border and the texts.
ThemeColors ThemeColors::light()
{
    ThemeColors out{
        QColor::fromRgba(0xFFF7F7F8u),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFFEDEDF0u),
        QColor::fromRgba(0xFFEBEBEEu),
        QColor::fromRgba(0xFFD9D9DEu),
        QColor::fromRgba(0xFFF2660Bu),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFF1A1A1Du),
        QColor::fromRgba(0xFF5A5A63u),
        QColor::fromRgba(0xFF8A8A93u),
        QColor::fromRgba(0xFF000000u)};
    return out;
}

ThemeColors ThemeColors::lerp(const std::optional<ThemeColors>& other, double t) const
{
    if (!other) return *this;
    // Starting from a copy means a member without a line below would keep this set's colour at
    // every t, and the compiler would not notice.
    ThemeColors out = *this;
    out.background = lerpColor(background, other->background, t);
    out.surface = lerpColor(surface, other->surface, t);
    out.surfaceRaised = lerpColor(surfaceRaised, other->surfaceRaised, t);
    out.surfaceSunken = lerpColor(surfaceSunken, other->surfaceSunken, t);
    out.border = lerpColor(border, other->border, t);
    out.accent = lerpColor(accent, other->accent, t);
    out.onAccent = lerpColor(onAccent, other->onAccent, t);
    out.textPrimary = lerpColor(textPrimary, other->textPrimary, t);
    out.textSecondary = lerpColor(textSecondary, other->textSecondary, t);
    out.textMuted = lerpColor(textMuted, other->textMuted, t);
    out.shadow = lerpColor(shadow, other->shadow, t);
    return out;
}

// The keys repeat the member names, and whoever reads the map finds a colour only by that exact
// text, so renaming a member means changing its key and the readers together. QVariantMap sorts by
// key, so the order of the inserts has no effect.
QVariantMap ThemeColors::toVariantMap() const
{
    QVariantMap out;
    out.insert(QStringLiteral("background"), background);
    out.insert(QStringLiteral("surface"), surface);
    out.insert(QStringLiteral("surfaceRaised"), surfaceRaised);
    out.insert(QStringLiteral("surfaceSunken"), surfaceSunken);
    out.insert(QStringLiteral("border"), border);
    out.insert(QStringLiteral("accent"), accent);
    out.insert(QStringLiteral("onAccent"), onAccent);
    out.insert(QStringLiteral("textPrimary"), textPrimary);
    out.insert(QStringLiteral("textSecondary"), textSecondary);
    out.insert(QStringLiteral("textMuted"), textMuted);
    out.insert(QStringLiteral("shadow"), shadow);
    return out;
}

// Rows follow the members from scrim to danger. onScrimMuted is the one translucent colour: alpha
// B3 is 179 of 255, about 70 percent white, so part of what lies beneath shows through. The
// artwork background and icon repeat the surface and textMuted values of ThemeColors::dark(), and
// nothing but these equal numbers ties them together.
StatusColors StatusColors::dark()
{
    StatusColors out{
        QColor::fromRgba(0xFF000000u),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xB3FFFFFFu),
        QColor::fromRgba(0xFF242428u),
        QColor::fromRgba(0xFF6B6B73u),
        QColor::fromRgba(0xFF4CAF50u),
        QColor::fromRgba(0xFF2196F3u),
        QColor::fromRgba(0xFFFFB300u),
        QColor::fromRgba(0xFFE53935u)};
    return out;
}

// Only the artwork background and icon differ from dark(). They repeat surfaceRaised and textMuted
// of ThemeColors::light(); the scrim and status colours are the same in both looks.
StatusColors StatusColors::light()
{
    StatusColors out{
        QColor::fromRgba(0xFF000000u),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xB3FFFFFFu),
        QColor::fromRgba(0xFFEDEDF0u),
        QColor::fromRgba(0xFF8A8A93u),
        QColor::fromRgba(0xFF4CAF50u),
        QColor::fromRgba(0xFF2196F3u),
        QColor::fromRgba(0xFFFFB300u),
        QColor::fromRgba(0xFFE53935u)};
    return out;
}

// Without another set the result is an unchanged copy, whatever t is. Alpha is blended as well, so
// onScrimMuted keeps its translucency between the two built-in sets, where just the artwork pair
// changes.
StatusColors StatusColors::lerp(const std::optional<StatusColors>& other, double t) const
{
    if (!other) return *this;
    StatusColors out = *this;
    out.scrim = lerpColor(scrim, other->scrim, t);
    out.onScrim = lerpColor(onScrim, other->onScrim, t);
    out.onScrimMuted = lerpColor(onScrimMuted, other->onScrimMuted, t);
    out.artworkBackground = lerpColor(artworkBackground, other->artworkBackground, t);
    out.artworkIcon = lerpColor(artworkIcon, other->artworkIcon, t);
    out.success = lerpColor(success, other->success, t);
    out.info = lerpColor(info, other->info, t);
    out.warning = lerpColor(warning, other->warning, t);
    out.danger = lerpColor(danger, other->danger, t);
    return out;
}

// One entry per member, under the member's own name; a status colour added to the struct stays out
// of the map until it gets a line here.
QVariantMap StatusColors::toVariantMap() const
{
    QVariantMap out;
    out.insert(QStringLiteral("scrim"), scrim);
    out.insert(QStringLiteral("onScrim"), onScrim);
    out.insert(QStringLiteral("onScrimMuted"), onScrimMuted);
    out.insert(QStringLiteral("artworkBackground"), artworkBackground);
    out.insert(QStringLiteral("artworkIcon"), artworkIcon);
    out.insert(QStringLiteral("success"), success);
    out.insert(QStringLiteral("info"), info);
    out.insert(QStringLiteral("warning"), warning);
    out.insert(QStringLiteral("danger"), danger);
    return out;
}

// The first value is the dark flag, followed by thirty colours in declaration order. Dropping a
// row shifts all later colours by one and leaves inversePrimary a default, invalid QColor. The
// five surfaceContainer steps grow lighter from Lowest (121214) to Highest (39393F), and
// inverseSurface and inverseOnSurface are onSurface and surface exchanged.
ColorScheme ColorScheme::darkScheme()
{
    ColorScheme out{true,
        QColor::fromRgba(0xFFF2660Bu),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFF5A2600u),
        QColor::fromRgba(0xFFFFDBC8u),
        QColor::fromRgba(0xFFF58F4Du),
        QColor::fromRgba(0xFF3A1500u),
        QColor::fromRgba(0xFF5A2600u),
        QColor::fromRgba(0xFFFFDBC8u),
        QColor::fromRgba(0xFFE0C08Cu),
        QColor::fromRgba(0xFF3E2E04u),
        QColor::fromRgba(0xFFE53935u),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFF7A1E1Cu),
        QColor::fromRgba(0xFFFFDAD6u),
        QColor::fromRgba(0xFF1A1A1Du),
        QColor::fromRgba(0xFFECECEFu),
        QColor::fromRgba(0xFF141416u),
        QColor::fromRgba(0xFF39393Fu),
        QColor::fromRgba(0xFF121214u),
        QColor::fromRgba(0xFF1F1F23u),
        QColor::fromRgba(0xFF242428u),
        QColor::fromRgba(0xFF2E2E33u),
        QColor::fromRgba(0xFF39393Fu),
        QColor::fromRgba(0xFFA8A8B0u),
        QColor::fromRgba(0xFF6B6B73u),
        QColor::fromRgba(0xFF33333Au),
        QColor::fromRgba(0xFF000000u),
        QColor::fromRgba(0xFFECECEFu),
        QColor::fromRgba(0xFF1A1A1Du),
        QColor::fromRgba(0xFF9C3F00u)};
    return out;
}

// Same layout as darkScheme(), but here the surfaceContainer steps grow darker, from FFFFFF at
// Lowest to DFDFE3 at Highest. Primary and onPrimary equal the dark scheme's, so they hold still
// during a blend.
ColorScheme ColorScheme::lightScheme()
{
    ColorScheme out{false,
        QColor::fromRgba(0xFFF2660Bu),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFFFFDBC8u),
        QColor::fromRgba(0xFF341100u),
        QColor::fromRgba(0xFFB8560Fu),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFFFFDBC8u),
        QColor::fromRgba(0xFF341100u),
        QColor::fromRgba(0xFF6F5B2Eu),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFFD32F2Fu),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFFFFDAD6u),
        QColor::fromRgba(0xFF410002u),
        QColor::fromRgba(0xFFF7F7F8u),
        QColor::fromRgba(0xFF1A1A1Du),
        QColor::fromRgba(0xFFE3E3E6u),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFFFFFFFFu),
        QColor::fromRgba(0xFFF1F1F3u),
        QColor::fromRgba(0xFFEBEBEEu),
        QColor::fromRgba(0xFFE5E5E9u),
        QColor::fromRgba(0xFFDFDFE3u),
        QColor::fromRgba(0xFF5A5A63u),
        QColor::fromRgba(0xFF8A8A93u),
        QColor::fromRgba(0xFFD0D0D6u),
        QColor::fromRgba(0xFF000000u),
        QColor::fromRgba(0xFF2E2E33u),
        QColor::fromRgba(0xFFF1F1F3u),
        QColor::fromRgba(0xFFFFB68Cu)};
    return out;
}

ColorScheme ColorScheme::lerp(const std::optional<ColorScheme>& other, double t) const
{
    if (!other) return *this;
    ColorScheme out = *this;
    // A flag has no halfway value, so it switches at the midpoint: t = 0.49 keeps this scheme's
    // flag, t = 0.5 already takes the other's.
    out.dark = t < 0.5 ? dark : other->dark;
    out.primary = lerpColor(primary, other->primary, t);
    out.onPrimary = lerpColor(onPrimary, other->onPrimary, t);
    out.primaryContainer = lerpColor(primaryContainer, other->primaryContainer, t);
    out.onPrimaryContainer = lerpColor(onPrimaryContainer, other->onPrimaryContainer, t);
    out.secondary = lerpColor(secondary, other->secondary, t);
    out.onSecondary = lerpColor(onSecondary, other->onSecondary, t);
    out.secondaryContainer = lerpColor(secondaryContainer, other->secondaryContainer, t);
    out.onSecondaryContainer = lerpColor(onSecondaryContainer, other->onSecondaryContainer, t);
    out.tertiary = lerpColor(tertiary, other->tertiary, t);
    out.onTertiary = lerpColor(onTertiary, other->onTertiary, t);
    out.error = lerpColor(error, other->error, t);
    out.onError = lerpColor(onError, other->onError, t);
    out.errorContainer = lerpColor(errorContainer, other->errorContainer, t);
    out.onErrorContainer = lerpColor(onErrorContainer, other->onErrorContainer, t);
    out.surface = lerpColor(surface, other->surface, t);
    out.onSurface = lerpColor(onSurface, other->onSurface, t);
    out.surfaceDim = lerpColor(surfaceDim, other->surfaceDim, t);
    out.surfaceBright = lerpColor(surfaceBright, other->surfaceBright, t);
    out.surfaceContainerLowest = lerpColor(surfaceContainerLowest, other->surfaceContainerLowest, t);
    out.surfaceContainerLow = lerpColor(surfaceContainerLow, other->surfaceContainerLow, t);
    out.surfaceContainer = lerpColor(surfaceContainer, other->surfaceContainer, t);
    out.surfaceContainerHigh = lerpColor(surfaceContainerHigh, other->surfaceContainerHigh, t);
    out.surfaceContainerHighest = lerpColor(surfaceContainerHighest, other->surfaceContainerHighest, t);
    out.onSurfaceVariant = lerpColor(onSurfaceVariant, other->onSurfaceVariant, t);
    out.outline = lerpColor(outline, other->outline, t);
    out.outlineVariant = lerpColor(outlineVariant, other->outlineVariant, t);
    out.scrim = lerpColor(scrim, other->scrim, t);
    out.inverseSurface = lerpColor(inverseSurface, other->inverseSurface, t);
    out.inverseOnSurface = lerpColor(inverseOnSurface, other->inverseOnSurface, t);
    out.inversePrimary = lerpColor(inversePrimary, other->inversePrimary, t);
    return out;
}

// Exports the thirty colours only. The dark flag is not in the map, so code that needs it has to
// read the member itself.
QVariantMap ColorScheme::toVariantMap() const
{
    QVariantMap out;
    out.insert(QStringLiteral("primary"), primary);
    out.insert(QStringLiteral("onPrimary"), onPrimary);
    out.insert(QStringLiteral("primaryContainer"), primaryContainer);
    out.insert(QStringLiteral("onPrimaryContainer"), onPrimaryContainer);
    out.insert(QStringLiteral("secondary"), secondary);
    out.insert(QStringLiteral("onSecondary"), onSecondary);
    out.insert(QStringLiteral("secondaryContainer"), secondaryContainer);
    out.insert(QStringLiteral("onSecondaryContainer"), onSecondaryContainer);
    out.insert(QStringLiteral("tertiary"), tertiary);
    out.insert(QStringLiteral("onTertiary"), onTertiary);
    out.insert(QStringLiteral("error"), error);
    out.insert(QStringLiteral("onError"), onError);
    out.insert(QStringLiteral("errorContainer"), errorContainer);
    out.insert(QStringLiteral("onErrorContainer"), onErrorContainer);
    out.insert(QStringLiteral("surface"), surface);
    out.insert(QStringLiteral("onSurface"), onSurface);
    out.insert(QStringLiteral("surfaceDim"), surfaceDim);
    out.insert(QStringLiteral("surfaceBright"), surfaceBright);
    out.insert(QStringLiteral("surfaceContainerLowest"), surfaceContainerLowest);
    out.insert(QStringLiteral("surfaceContainerLow"), surfaceContainerLow);
    out.insert(QStringLiteral("surfaceContainer"), surfaceContainer);
    out.insert(QStringLiteral("surfaceContainerHigh"), surfaceContainerHigh);
    out.insert(QStringLiteral("surfaceContainerHighest"), surfaceContainerHighest);
    out.insert(QStringLiteral("onSurfaceVariant"), onSurfaceVariant);
    out.insert(QStringLiteral("outline"), outline);
    out.insert(QStringLiteral("outlineVariant"), outlineVariant);
    out.insert(QStringLiteral("scrim"), scrim);
    out.insert(QStringLiteral("inverseSurface"), inverseSurface);
    out.insert(QStringLiteral("inverseOnSurface"), inverseOnSurface);
    out.insert(QStringLiteral("inversePrimary"), inversePrimary);
    return out;
}

// The id is the text byId compares with a stored choice, so it has to stay stable across releases.
// labelKey holds a message key, not text ready to show.
ThemeVariant ThemeVariant::dark()
{
    return ThemeVariant{QStringLiteral("dark"), messageKey(u"theme_variant_dark"), ColorScheme::darkScheme(), StatusColors::dark(), ThemeColors::dark()};
}

// Changing the id "light" would make byId miss choices already stored under it and answer with the
// dark variant.
ThemeVariant ThemeVariant::light()
{
    return ThemeVariant{QStringLiteral("light"), messageKey(u"theme_variant_light"), ColorScheme::lightScheme(), StatusColors::light(), ThemeColors::light()};
}

const QList<ThemeVariant>& ThemeVariant::all()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // and references to its elements stay valid. The order matters to callers that list the
    // variants.
    static const QList<ThemeVariant> variants = {dark(), light()};
    return variants;
}

ThemeVariant ThemeVariant::byId(const std::optional<QString>& id)
{
    if (id) {
        for (const ThemeVariant& variant : all()) {
            // The comparison is exact and respects case: "light" finds the light variant, "Light"
            // matches nothing and ends at the dark one. The result is a copy, independent of the
            // shared list.
            if (variant.id == *id) return variant;
        }
    }
    return dark();
}

json::object ThemePrefs::toJson() const
{
    json::object out;
    if (variantId) {
        out["variantId"] = toJsonString(*variantId);
    } else {
        // An unset choice is written as an explicit null, so the key is present in either case:
        // {"variantId": "light"} or {"variantId": null}.
        out["variantId"] = nullptr;
    }
    return out;
}

// The text is not checked against the known variants. An id that no variant has is kept here as it
// was read, and becomes the dark look only when byId resolves it.
ThemePrefs ThemePrefs::fromJson(const json::object& object)
{
    return ThemePrefs{optionalJsonText(object, "variantId")};
}

} // namespace tavelin

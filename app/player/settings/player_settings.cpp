/*
 * Copies the settings record, writes it to JSON and reads it back. toJson and fromJson share five
 * key names, so a key renamed in only one of them makes the saved value fall back to its default
 * on the next load.
 */
#include "app/player/settings/player_settings.h"

namespace tavelin {

// Each test asks whether the optional is set, not what it holds, so a passed false or 0.0 is
// applied while nullopt keeps the current value.
PlayerSettings PlayerSettings::copyWith(std::optional<double> newSubtitleScale, std::optional<bool> newLightMode, std::optional<bool> newAutoPlayNext,
    std::optional<bool> newSubtitleBackground, std::optional<QString> newAspect) const
{
    PlayerSettings copy = *this;
    if (newSubtitleScale) copy.subtitleScale = *newSubtitleScale;
    if (newLightMode) copy.lightMode = *newLightMode;
    if (newAutoPlayNext) copy.autoPlayNext = *newAutoPlayNext;
    if (newSubtitleBackground) copy.subtitleBackground = *newSubtitleBackground;
    if (newAspect) copy.aspect = *newAspect;
    return copy;
}

json::object PlayerSettings::toJson() const
{
    json::object o;
    o["subtitleScale"] = subtitleScale;
    o["lightMode"] = lightMode;
    o["autoPlayNext"] = autoPlayNext;
    o["subtitleBackground"] = subtitleBackground;
    o["aspect"] = toJsonString(aspect);
    return o;
}

PlayerSettings PlayerSettings::fromJson(const json::object& object)
{
    // The fallbacks come from the member initialisers, so each default is stated once: an empty
    // object gives scale 1.0, auto-play on and aspect "contain".
    const PlayerSettings defaults;
    PlayerSettings s;
    s.subtitleScale = optionalJsonNumber(object, "subtitleScale").value_or(defaults.subtitleScale);
    s.lightMode = optionalJsonBool(object, "lightMode").value_or(defaults.lightMode);
    s.autoPlayNext = optionalJsonBool(object, "autoPlayNext").value_or(defaults.autoPlayNext);
    s.subtitleBackground = optionalJsonBool(object, "subtitleBackground").value_or(defaults.subtitleBackground);
    s.aspect = optionalJsonText(object, "aspect").value_or(defaults.aspect);
    return s;
}

} // namespace tavelin

/*
 * Converts a track choice to its stored record and back, using the same four key names in both
 * directions.
 */
#include "app/player/settings/track_choice.h"

#include "app/content/decoding/record_json.h"

namespace tavelin {

json::object TrackChoice::toJson() const
{
    json::object o;
    o["audioLanguage"] = recordjson::textOrNull(audioLanguage);
    o["subtitleLanguage"] = recordjson::textOrNull(subtitleLanguage);
    o["subtitleQualifier"] = toJsonString(subtitleQualifier);
    o["subtitlesOff"] = subtitlesOff;
    return o;
}

TrackChoice TrackChoice::fromJson(const json::object& object)
{
    TrackChoice c;
    // Kept as an optional without a fallback, so an unset language survives the round trip:
    // written as null, read back as none.
    c.audioLanguage = optionalJsonText(object, "audioLanguage");
    c.subtitleLanguage = optionalJsonText(object, "subtitleLanguage");
    c.subtitleQualifier = optionalJsonText(object, "subtitleQualifier").value_or(QString());
    c.subtitlesOff = optionalJsonBool(object, "subtitlesOff").value_or(false);
    return c;
}

} // namespace tavelin

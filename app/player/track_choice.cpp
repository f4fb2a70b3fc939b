/*
 * Converts a track choice to JSON and back; both directions must use the same four keys, or a
 * stored choice is lost on reading.
 */
#include "app/player/track_choice.h"

namespace tavelin {
namespace {

json::value optionalText(const std::optional<QString>& text)
{
    // An absent language is written as null, so the key is present either way.
    return text ? json::value(toJsonString(*text)) : json::value(nullptr);
}

} // namespace

json::object TrackChoice::toJson() const
{
    json::object o;
    o["audioLanguage"] = optionalText(audioLanguage);
    o["subtitleLanguage"] = optionalText(subtitleLanguage);
    o["subtitleQualifier"] = toJsonString(subtitleQualifier);
    o["subtitlesOff"] = subtitlesOff;
    return o;
}

TrackChoice TrackChoice::fromJson(const json::object& object)
{
    // A missing qualifier reads as empty text and a missing subtitlesOff as false.
    TrackChoice c;
    c.audioLanguage = optionalJsonText(object, "audioLanguage");
    c.subtitleLanguage = optionalJsonText(object, "subtitleLanguage");
    c.subtitleQualifier = optionalJsonText(object, "subtitleQualifier").value_or(QString());
    c.subtitlesOff = optionalJsonBool(object, "subtitlesOff").value_or(false);
    return c;
}

} // namespace tavelin

/*
 * Converts a play request between its struct and the JSON sent to a TV. Reading has two levels of
 * strictness: a bad type, account or stream id gives no payload, while an optional key of the
 * wrong kind is an error. Numbers pass through one helper that accepts what fits a signed 64-bit
 * integer. Writing mirrors reading, so a key name or a type text changed on one side must change
 * on the other.
 */
#include "app/player/remote/remote_play_payload.h"

#include "app/core/errors.h"

#include <cmath>
#include <limits>

namespace tavelin {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }

// A JSON number as a whole number, the fraction cut off; none for anything
// else. Integers are taken as they are, so large ids keep every digit.
std::optional<std::int64_t> wholeNumber(const json::value& value)
{
    // Integers skip the double path, since a double holds whole numbers exactly only up to 2^53.
    if (value.is_int64()) return value.get_int64();
    if (value.is_uint64()) {
        if (value.get_uint64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value.get_uint64());
    }
    if (!value.is_double()) return std::nullopt;
    // Cuts toward zero, so 12.9 gives 12 and -3.7 gives -3. The range test comes before the cast
    // because converting a double that does not fit is undefined behaviour; -2^63 does fit, so the
    // lower bound is inclusive.
    const double truncated = std::trunc(value.get_double());
    // 2^63 itself does not fit.
    if (!std::isfinite(truncated) || truncated < -9.2233720368547758e18 || truncated >= 9.2233720368547758e18) return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

// Missing and null both give none, but a value that is present and unusable throws. With
// "season_number", 2.9 gives 2, while the text "2" or the number 1e300 throws and names the key.
std::optional<std::int64_t> optionalWholeNumber(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    if (!value || value->is_null()) return std::nullopt;
    const std::optional<std::int64_t> number = wholeNumber(*value);
    if (!number) throw AppError(QStringLiteral("Invalid number field \"") + keyText(key) + u'"');
    return number;
}

} // namespace

QString wireText(RemotePlayContentType type)
{
    switch (type) {
    case RemotePlayContentType::movie: return QStringLiteral("movie");
    case RemotePlayContentType::series: return QStringLiteral("series");
    case RemotePlayContentType::live: return QStringLiteral("live");
    }
    // Reached only by an enum value outside the three members, such as one cast from an integer.
    return QStringLiteral("movie");
}

// The inverse of wireText. The match is exact, so "Movie" gives none, and fromJson then refuses
// the whole payload.
std::optional<RemotePlayContentType> remotePlayContentTypeFrom(const QString& text)
{
    if (text == QStringLiteral("movie")) return RemotePlayContentType::movie;
    if (text == QStringLiteral("series")) return RemotePlayContentType::series;
    if (text == QStringLiteral("live")) return RemotePlayContentType::live;
    return std::nullopt;
}

std::optional<RemotePlayPayload> RemotePlayPayload::fromJson(const json::value& value)
{
    const json::object* object = value.if_object();
    if (!object) return std::nullopt;
    // Treats a value of the wrong kind like a missing key, where the optional helpers further down
    // throw.
    const auto text = [object](std::string_view key) -> std::optional<QString> {
        const json::value* member = object->if_contains(key);
        if (!member || !member->is_string()) return std::nullopt;
        return fromJsonString(member->get_string());
    };
    const std::optional<QString> typeText = text("type");
    const std::optional<RemotePlayContentType> type = typeText ? remotePlayContentTypeFrom(*typeText) : std::nullopt;
    const std::optional<QString> accountId = text("account_id");
    const std::optional<QString> streamId = text("stream_id");
    // Runs before the optional keys are read, so an unknown type gives none even if a later key
    // would have thrown. Empty ids pass, as only the presence of a text is checked.
    if (!type || !accountId || !streamId) return std::nullopt;

    RemotePlayPayload payload;
    payload.type = *type;
    payload.accountId = *accountId;
    payload.streamId = *streamId;
    payload.seriesId = optionalJsonText(*object, "series_id");
    payload.containerExtension = optionalJsonText(*object, "container_extension").value_or(QString());
    payload.seasonNumber = optionalWholeNumber(*object, "season_number");
    payload.episodeNumber = optionalWholeNumber(*object, "episode_number");
    payload.title = optionalJsonText(*object, "title").value_or(QString());
    payload.imageUrl = optionalJsonText(*object, "image_url");
    payload.channelKey = optionalJsonText(*object, "channel_key");
    // Calls wholeNumber directly so that an unusable position leaves the start unset instead of
    // failing the payload. 90000.7 becomes 90000 ms; a negative number is kept as it is.
    if (const json::value* start = object->if_contains("start_position_ms")) {
        if (const std::optional<std::int64_t> millis = wholeNumber(*start)) payload.startPosition = std::chrono::milliseconds(*millis);
    }
    payload.wasPlaying = optionalJsonBool(*object, "was_playing");
    payload.audioLanguage = optionalJsonText(*object, "audio_language");
    payload.subtitleLanguage = optionalJsonText(*object, "subtitle_language");
    payload.subtitlesOff = optionalJsonBool(*object, "subtitles_off").value_or(false);
    return payload;
}

// Optional members are tested for presence, so one that holds an empty text is still written; the
// plain texts are tested for emptiness instead.
json::object RemotePlayPayload::toJson() const
{
    json::object object;
    object["type"] = toJsonString(wireText(type));
    object["account_id"] = toJsonString(accountId);
    object["stream_id"] = toJsonString(streamId);
    if (seriesId) object["series_id"] = toJsonString(*seriesId);
    if (!containerExtension.isEmpty()) object["container_extension"] = toJsonString(containerExtension);
    if (seasonNumber) object["season_number"] = *seasonNumber;
    if (episodeNumber) object["episode_number"] = *episodeNumber;
    if (!title.isEmpty()) object["title"] = toJsonString(title);
    if (imageUrl) object["image_url"] = toJsonString(*imageUrl);
    if (channelKey) object["channel_key"] = toJsonString(*channelKey);
    if (startPosition) object["start_position_ms"] = static_cast<std::int64_t>(startPosition->count());
    if (wasPlaying) object["was_playing"] = *wasPlaying;
    if (audioLanguage) object["audio_language"] = toJsonString(*audioLanguage);
    if (subtitleLanguage) object["subtitle_language"] = toJsonString(*subtitleLanguage);
    // Leaving out false loses nothing, because fromJson reads a missing key as false.
    if (subtitlesOff) object["subtitles_off"] = true;
    return object;
}

} // namespace tavelin

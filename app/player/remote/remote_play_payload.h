#pragma once

#include "app/core/json.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace tavelin {

// What a TV is asked to play.
enum class RemotePlayContentType { movie, series, live };

QString wireText(RemotePlayContentType type);
std::optional<RemotePlayContentType> remotePlayContentTypeFrom(const QString& text);

// The playback handed to a TV: the item, where it stood and its languages.
// Its JSON form travels to the TV through the service, as written by toJson.
struct RemotePlayPayload {
    RemotePlayContentType type = RemotePlayContentType::movie;
    QString accountId;
    QString streamId;
    std::optional<QString> seriesId;
    QString containerExtension;
    std::optional<std::int64_t> seasonNumber;
    std::optional<std::int64_t> episodeNumber;
    QString title;
    std::optional<QString> imageUrl;
    std::optional<QString> channelKey;
    std::optional<std::chrono::milliseconds> startPosition;
    std::optional<bool> wasPlaying;
    std::optional<QString> audioLanguage;
    std::optional<QString> subtitleLanguage;
    bool subtitlesOff = false;

    bool operator==(const RemotePlayPayload&) const = default;

    // None when the value is not an object, its type is none of the three
    // texts, or "account_id" or "stream_id" is not text. An optional key
    // present with a value of another kind throws AppError (a start position
    // that is not a number only counts as absent); null counts as absent.
    static std::optional<RemotePlayPayload> fromJson(const json::value& value);
    // The keys in their fixed order; absent and empty optional ones left out,
    // "subtitles_off" only when true.
    json::object toJson() const;
};

} // namespace tavelin

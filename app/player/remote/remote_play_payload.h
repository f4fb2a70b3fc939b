#pragma once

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
};

} // namespace tavelin

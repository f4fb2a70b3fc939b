#include "app/player/remote/remote_play_payload.h"

namespace tavelin {

QString wireText(RemotePlayContentType type)
{
    switch (type) {
    case RemotePlayContentType::movie: return QStringLiteral("movie");
    case RemotePlayContentType::series: return QStringLiteral("series");
    case RemotePlayContentType::live: return QStringLiteral("live");
    }
    return QStringLiteral("movie");
}

std::optional<RemotePlayContentType> remotePlayContentTypeFrom(const QString& text)
{
    if (text == QStringLiteral("movie")) return RemotePlayContentType::movie;
    if (text == QStringLiteral("series")) return RemotePlayContentType::series;
    if (text == QStringLiteral("live")) return RemotePlayContentType::live;
    return std::nullopt;
}

} // namespace tavelin

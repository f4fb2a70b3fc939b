#include "app/sources/streams/stream_url_policy.h"

#include "app/core/uri.h"

namespace tavelin {

bool isAllowedStreamUrl(const QString& url)
{
    const std::optional<QUrl> parsed = parseUriSafely(url.trimmed());
    if (!parsed || parsed->host().isEmpty()) return false;
    static const QStringList allowed = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtmp"),
        QStringLiteral("rtmps"), QStringLiteral("rtsp"), QStringLiteral("udp"), QStringLiteral("rtp")};
    return allowed.contains(parsed->scheme().toLower());
}

} // namespace tavelin

/*
 * Reduces an address to lower-case scheme and host plus a port text, and throws when it cannot.
 */
#include "app/providers/xtream/server_origin.h"

#include "app/core/errors.h"
#include "app/core/uri.h"

namespace tavelin {

ServerOrigin ServerOrigin::fromUrl(const QString& url)
{
    const std::optional<QUrl> parsed = parseUriSafely(url);
    if (!parsed || parsed->host().isEmpty() || parsed->scheme().isEmpty()) {
        throw AppError(QStringLiteral("FormatException: Invalid server address: ") + url);
    }
    const QString scheme = parsed->scheme().toLower();
    const int port = parsed->port(scheme == u"https" ? 443 : 80);
    return ServerOrigin{scheme, authorityHost(*parsed).toLower(), QString::number(port)};
}

} // namespace tavelin

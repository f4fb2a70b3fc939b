#include "app/providers/stalker/stalker_endpoint_candidates.h"

#include "app/core/uri.h"

namespace tavelin {

QStringList stalkerEndpointCandidates(const QString& portalUrl)
{
    QString text = portalUrl.trimmed();
    if (text.isEmpty() || text.contains(u' ')) return {};
    if (!text.contains(QLatin1StringView("://"))) text.prepend(QLatin1StringView("http://"));
    const std::optional<QUrl> uri = parseUriSafely(text);
    if (!uri || uri->host().isEmpty()) return {};
    const QString host = uri->host();
    if (!host.contains(u'.') && host != u"localhost") return {};

    const QString scheme = uri->scheme() == u"https" ? QStringLiteral("https") : QStringLiteral("http");
    QString origin = scheme + QStringLiteral("://") + host;
    if (uri->port() >= 0) origin += u':' + QString::number(uri->port());

    QString path = uri->path();
    for (const char* script : {"stalker_portal/server/load.php", "server/load.php", "load.php", "portal.php"}) {
        if (path.endsWith(QLatin1StringView(script))) {
            path.chop(static_cast<qsizetype>(qstrlen(script)));
            break;
        }
    }
    while (path.endsWith(u'/')) path.chop(1);

    QStringList bases;
    if (!path.isEmpty()) bases.append(origin + path);
    bases << origin << origin + QStringLiteral("/c") << origin + QStringLiteral("/stalker_portal");

    QStringList candidates;
    for (const QString& base : bases) {
        for (const char* suffix : {"/portal.php", "/server/load.php", "/stalker_portal/server/load.php"}) {
            const QString candidate = base + QLatin1StringView(suffix);
            if (!candidates.contains(candidate)) candidates.append(candidate);
        }
    }
    return candidates;
}

} // namespace tavelin

/*
 * Expands a typed panel address into the ordered list of origins to probe, and recognises portal
 * addresses and MACs. The address is reduced to scheme, host and port; its path is dropped. The
 * order matters because the probe takes the first origin that accepts the login.
 */
#include "app/providers/resolution/xtream_base_candidates.h"

#include "app/core/uri.h"

#include <QRegularExpression>

namespace tavelin {
namespace {

// A plain http host without a port gives 2 + 7 + 5 = 14 origins, exactly this limit. One more port
// in either table would push the last https origin out.
constexpr int kMaxCandidates = 14;
constexpr int kHttpPorts[] = {8080, 80, 8000, 2082, 2086, 2095, 25461};
constexpr int kHttpsPorts[] = {443, 2083, 2087, 2096, 8443};

QString originOf(const QString& scheme, const QString& host, int port)
{
    QString origin = scheme + QStringLiteral("://") + host;
    if (port >= 0) origin += u':' + QString::number(port);
    return origin;
}

// Without this, "host:8080" would be parsed with "host" as the scheme.
QString withScheme(const QString& text)
{
    return text.contains(QStringLiteral("://")) ? text : QStringLiteral("http://") + text;
}

} // namespace

QStringList xtreamBaseCandidates(const QString& typedUrl)
{
    const QString trimmed = typedUrl.trimmed();
    if (trimmed.isEmpty()) return {};
    const std::optional<QUrl> parsed = parseUriSafely(withScheme(trimmed));
    if (!parsed || parsed->host().isEmpty()) return {};

    const bool secure = parsed->scheme().toLower() == u"https";
    const QString scheme = secure ? QStringLiteral("https") : QStringLiteral("http");
    const QString other = secure ? QStringLiteral("http") : QStringLiteral("https");
    const QString host = authorityHost(*parsed).toLower();
    int port = parsed->port();
    if (port == (secure ? 443 : 80)) port = -1;

    QStringList candidates;
    auto add = [&](const QString& candidateScheme, int candidatePort) {
        // Plain http is never tried for an address typed with https.
        if (secure && candidateScheme != u"https") return;
        const QString origin = originOf(candidateScheme, host, candidatePort);
        if (!candidates.contains(origin)) candidates.append(origin);
    };
    // A typed port rules out the well-known ones. "host:8080" gives http and https on 8080, then
    // http and https without a port.
    if (port >= 0) {
        add(scheme, port);
        add(other, port);
        add(scheme, -1);
        add(other, -1);
    } else {
        add(scheme, -1);
        add(other, -1);
        for (int wellKnown : kHttpPorts) add(QStringLiteral("http"), wellKnown);
        for (int wellKnown : kHttpsPorts) add(QStringLiteral("https"), wellKnown);
    }
    if (candidates.size() > kMaxCandidates) candidates = candidates.first(kMaxCandidates);
    return candidates;
}

// The text is lowered first, so "/C/" matches too. Only the path is examined: "stalker_portal" in
// the host name or the query does not count.
bool looksLikePortalUrl(const QString& text)
{
    const std::optional<QUrl> parsed = parseUriSafely(withScheme(text.trimmed().toLower()));
    if (!parsed) return false;
    const QString path = parsed->path();
    return path.contains(QStringLiteral("/c/")) || path.contains(QStringLiteral("stalker_portal")) || path.endsWith(QStringLiteral("/c"))
        || path.endsWith(QStringLiteral("portal.php")) || path.endsWith(QStringLiteral("load.php"));
}

bool isMacAddress(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}$"));
    return pattern.match(text.trimmed()).hasMatch();
}

} // namespace tavelin

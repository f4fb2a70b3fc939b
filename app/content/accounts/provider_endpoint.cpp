/*
 * Derives a stable identity for a provider from its source type, normalised URL and user name. The
 * password is not part of it, so changing only the password keeps the same key.
 */
#include "app/content/accounts/provider_endpoint.h"

#include "app/core/uri.h"

#include <QCryptographicHash>

namespace tavelin {
namespace {

int defaultPort(const QString& scheme)
{
    if (scheme == u"http" || scheme == u"ws") return 80;
    if (scheme == u"https" || scheme == u"wss") return 443;
    return -1;
}

} // namespace

ProviderEndpoint::ProviderEndpoint(QString username, QString password, QString url, AccountSourceType sourceType)
    : username_(std::move(username)), password_(std::move(password)), url_(std::move(url)), sourceType_(sourceType)
{
}

QString ProviderEndpoint::normalizedUrl() const
{
    const QString trimmed = url_.trimmed();
    // Returned before any parsing, so letter case, query and a trailing slash still tell two
    // playlists apart.
    if (sourceType_ == AccountSourceType::m3u) {
        return trimmed;
    }
    const auto uri = parseUriSafely(trimmed);
    if (!uri || uri->host().isEmpty()) {
        return trimmed.toLower();
    }
    const QString scheme = uri->scheme().toLower();
    QString out = scheme + QStringLiteral("://") + uri->host(QUrl::FullyEncoded).toLower();
    const int port = uri->port();
    // An https URL with port 443 loses the port, while with port 80 it keeps ":80". An unknown
    // scheme has default -1, so an explicit port stays.
    if (port >= 0 && port != defaultPort(scheme)) {
        out += u':' + QString::number(port);
    }
    QString path = uri->path(QUrl::FullyEncoded);
    if (path.endsWith(u'/')) {
        path.chop(1);
    }
    return out + path;
}

const QString& ProviderEndpoint::accountKey() const
{
    // Copies made after the first read share the stored string and do not hash again.
    if (!accountKey_) {
        const QString source = accountSourceTypeName(sourceType_) + u'|' + normalizedUrl() + u'|' + username_;
        const QByteArray digest = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1);
        accountKey_ = std::make_shared<const QString>(QString::fromLatin1(digest.toHex()));
    }
    return *accountKey_;
}

} // namespace tavelin

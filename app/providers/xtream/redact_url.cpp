/*
 * Builds a masked copy of an address in a fixed order: the user name and password are read from
 * the query first, because the path segments are then compared with them. User information and the
 * query follow, and the copy is returned fully encoded.
 */
#include "app/providers/xtream/redact_url.h"

#include "app/core/uri.h"

#include <QStringList>

namespace tavelin {
namespace {

bool isCredentialKey(const QString& key)
{
    const QString lower = key.toLower();
    static const QStringList exact = {QStringLiteral("username"), QStringLiteral("user"), QStringLiteral("password"),
        QStringLiteral("pass"), QStringLiteral("pwd"), QStringLiteral("auth"), QStringLiteral("authorization"),
        QStringLiteral("apikey"), QStringLiteral("api_key")};
    // Short names must match whole, so "author" is not caught by "auth", while "access_token" is
    // caught by the substring test.
    return exact.contains(lower) || lower.contains(u"token") || lower.contains(u"secret") || lower.contains(u"password");
}

} // namespace

QString redactUrl(const QUrl& url)
{
    const QList<QPair<QString, QString>> query = decodeFormQuery(url.query(QUrl::FullyEncoded));
    QString username;
    QString password;
    for (const auto& [key, value] : query) {
        // The first value that is not empty wins: "username=&username=bob" gives "bob".
        if (key == u"username" && username.isEmpty()) username = value;
        if (key == u"password" && password.isEmpty()) password = value;
    }

    QUrl masked = url;
    // Split while still encoded: a password holding "%2F" is one segment to
    // the panel, and must be one to the mask as well.
    QStringList segments = url.path(QUrl::FullyEncoded).split(u'/');
    for (QString& segment : segments) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        // Empty segments are skipped, such as the one before the leading slash, so the join
        // restores the same slashes.
        if (!decoded.isEmpty() && ((!username.isEmpty() && decoded == username) || (!password.isEmpty() && decoded == password))) {
            segment = QStringLiteral("***");
        }
    }
    masked.setPath(segments.join(u'/'), QUrl::TolerantMode);
    if (!url.userInfo().isEmpty()) masked.setUserInfo(QStringLiteral("***"));

    if (url.hasQuery()) {
        QStringList pairs;
        for (const auto& [key, value] : query) {
            const QString shown = isCredentialKey(key) ? QStringLiteral("***") : value;
            // An ordinary key without a value is written without "=", but an empty credential
            // still shows the mask.
            pairs << (shown.isEmpty() ? encodeQueryComponent(key) : encodeQueryComponent(key) + u'=' + encodeQueryComponent(shown));
        }
        masked.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    }
    return masked.toString(QUrl::FullyEncoded);
}

} // namespace tavelin

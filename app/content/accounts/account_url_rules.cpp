/*
 * Turns what the user typed or pasted into an account draft, or into the message key that says why
 * not. parseAccountInput tries the narrowest reading first: a portal with a MAC address, then a
 * panel link with credentials, then a plain playlist URL. The order matters because the later
 * rules also accept texts meant for the earlier ones.
 */
#include "app/content/accounts/account_url_rules.h"

#include "app/core/message_key.h"
#include "app/core/uri.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace tavelin {
namespace {

std::optional<QString> trimmedName(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

bool hasHost(const std::optional<QUrl>& url) { return url && !url->host().isEmpty(); }

bool isHttpScheme(const QUrl& url) { return url.scheme() == u"http" || url.scheme() == u"https"; }

// A query value as the link carries it, "+" read as a blank.
QString queryValue(const QUrl& url, const QString& key)
{
    // The first match wins when a key is repeated; a missing key gives an empty string, the same
    // as an empty value.
    for (const auto& [name, value] : decodeFormQuery(url.query(QUrl::FullyEncoded))) {
        if (name == key) return value;
    }
    return {};
}

AccountDraft playlistDraft(const QString& name, const QString& url)
{
    return AccountDraft{trimmedName(name), QString(), QString(), url, AccountSourceType::m3u};
}

} // namespace

bool isHttpUrl(const QString& text)
{
    const std::optional<QUrl> url = parseUriSafely(text);
    return hasHost(url) && isHttpScheme(*url);
}

std::optional<XtreamLinkParts> detectXtreamUrl(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const std::optional<QUrl> url = parseUriSafely(t);
    if (!hasHost(url) || !isHttpScheme(*url)) return std::nullopt;
    const QString username = queryValue(*url, QStringLiteral("username")).trimmed();
    const QString password = queryValue(*url, QStringLiteral("password")).trimmed();
    if (username.isEmpty() || password.isEmpty()) return std::nullopt;
    const QString path = url->path().toLower();
    if (!(path.isEmpty() || path == u"/" || path.endsWith(u".php"))) return std::nullopt;
    QString base = url->scheme() + QStringLiteral("://") + authorityHost(*url);
    // The scheme's own port adds nothing: "http://panel:80" is "http://panel".
    const int defaultPort = url->scheme() == u"https" ? 443 : 80;
    if (url->port() != -1 && url->port() != defaultPort) base += u':' + QString::number(url->port());
    return XtreamLinkParts{base, username, password};
}

bool isValidServerUrl(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // The prefix goes into a local copy only; the caller's text still lacks a scheme.
    if (!t.contains(QStringLiteral("://"))) t.prepend(QStringLiteral("http://"));
    const std::optional<QUrl> url = parseUriSafely(t);
    return hasHost(url) && url->host().contains(u'.');
}

AccountDraftOutcome parseAccountInput(const QString& text, const QString& name, bool macEnabled)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return AccountDraftOutcome::refused(messageKey(u"validation_m3u_url_required"));

    // Tried before the link rules, since a portal address with a stray MAC address could otherwise
    // pass as a playlist URL.
    if (macEnabled) {
        static const QRegularExpression macPattern(QStringLiteral("([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}"));
        static const QRegularExpression edges(QStringLiteral("^[\\s,;|]+|[\\s,;|]+$"));
        const QRegularExpressionMatch match = macPattern.match(t);
        if (match.hasMatch()) {
            const QString found = match.captured(0);
            QString rest = QString(t).remove(found).trimmed().remove(edges);
            if (!rest.contains(QStringLiteral("://"))) rest.prepend(QStringLiteral("http://"));
            if (hasHost(parseUriSafely(rest))) {
                return AccountDraftOutcome::accepted(
                    AccountDraft{trimmedName(name), found.toUpper(), QString(), rest, AccountSourceType::stalker});
            }
        }
    }

    // Must come before the playlist test, which would accept the same link and keep it as m3u
    // without separate credentials.
    if (const std::optional<XtreamLinkParts> parts = detectXtreamUrl(t)) {
        return AccountDraftOutcome::accepted(AccountDraft{trimmedName(name), parts->username, parts->password, parts->base, AccountSourceType::xtream});
    }
    if (!isHttpUrl(t)) return AccountDraftOutcome::refused(messageKey(u"validation_m3u_url_invalid"));
    // isHttpUrl has just parsed this same text, so the optional holds a value. The path excludes
    // the query, so "/guide.xml?x=1" is still refused as a guide.
    const QString path = parseUriSafely(t)->path().toLower();
    if (path.endsWith(u".xml") || path.endsWith(u".xml.gz")) {
        return AccountDraftOutcome::refused(messageKey(u"validation_m3u_is_epg_url"));
    }
    return AccountDraftOutcome::accepted(playlistDraft(name, t));
}

AccountDraftOutcome m3uEditDraft(const QString& url, const QString& name)
{
    // The account stays m3u whatever the link looks like: one with a username and password is not
    // turned into an xtream account here. Empty text gets the invalid-URL message, not the
    // "required" one.
    const QString u = url.trimmed();
    if (!isHttpUrl(u)) return AccountDraftOutcome::refused(messageKey(u"validation_m3u_url_invalid"));
    return AccountDraftOutcome::accepted(playlistDraft(name, u));
}

} // namespace tavelin

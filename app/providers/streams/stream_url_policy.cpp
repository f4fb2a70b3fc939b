#include "app/providers/streams/stream_url_policy.h"

#include "app/core/uri.h"

namespace tavelin {
namespace {

const QStringList kAllowedSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtmp"), QStringLiteral("rtmps"),
    QStringLiteral("rtsp"), QStringLiteral("udp"), QStringLiteral("rtp"), QStringLiteral("mms"), QStringLiteral("mmsh")};

bool isAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Dot-separated labels of letters, digits and inner hyphens (an IPv4
// address is one too); anything else is left to the parser.
bool isPlainHostName(QStringView host)
{
    if (host.isEmpty() || host.contains(QLatin1StringView("xn--"), Qt::CaseInsensitive)) return false;
    for (const QStringView label : host.tokenize(u'.')) {
        if (label.isEmpty() || !isAlnum(label.front()) || !isAlnum(label.back())) return false;
        for (const QChar c : label) {
            if (!isAlnum(c) && c != u'-') return false;
        }
    }
    return true;
}

// The form nearly every playlist address has, told apart without a URL
// parser (a playlist holds hundreds of thousands of them): an allowed
// scheme, "://", a plain host name or IPv4 address, an optional port up to
// 65535, then nothing or a path, query or fragment of printable ASCII.
bool isPlainAllowedUrl(QStringView url)
{
    const qsizetype separator = url.indexOf(QLatin1StringView("://"));
    if (separator < 1 || !kAllowedSchemes.contains(url.first(separator).toString(), Qt::CaseInsensitive)) return false;
    qsizetype i = separator + 3;
    const qsizetype hostStart = i;
    while (i < url.size() && (isAlnum(url[i]) || url[i] == u'.' || url[i] == u'-')) ++i;
    // Punycode labels are checked by the parser.
    if (!isPlainHostName(url.sliced(hostStart, i - hostStart))) return false;
    if (i < url.size() && url[i] == u':') {
        const qsizetype portStart = ++i;
        int port = 0;
        while (i < url.size() && url[i].isDigit() && url[i].unicode() < 128 && i - portStart < 5) port = port * 10 + (url[i++].unicode() - '0');
        if (i == portStart || port > 65535) return false;
    }
    if (i == url.size()) return true;
    if (url[i] != u'/' && url[i] != u'?' && url[i] != u'#') return false;
    for (; i < url.size(); ++i) {
        if (url[i].unicode() <= 0x20 || url[i].unicode() >= 0x7F) return false;
    }
    return true;
}

} // namespace

bool isAllowedStreamUrl(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (isPlainAllowedUrl(trimmed)) return true;
    const std::optional<QUrl> parsed = parseUriSafely(trimmed);
    if (!parsed || parsed->host().isEmpty()) return false;
    return kAllowedSchemes.contains(parsed->scheme().toLower());
}

} // namespace tavelin

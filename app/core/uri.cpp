#include "app/core/uri.h"

#include <cstring>

namespace tavelin {

std::optional<QUrl> parseUriSafely(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        // Strict mode refuses characters that a browser would simply escape
        // (a blank in a path); accept those, but nothing that breaks structure.
        url = QUrl(text, QUrl::TolerantMode);
        if (!url.isValid()) {
            return std::nullopt;
        }
    }
    return url;
}

QString authorityHost(const QUrl& url)
{
    const QString host = url.host();
    return host.contains(u':') ? u'[' + host + u']' : host;
}

namespace {

QString percentEncode(const QString& text, const char* keep, bool blankAsPlus)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (const char raw : utf8) {
        const auto c = static_cast<unsigned char>(raw);
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || (c < 0x80 && c != 0 && std::strchr(keep, c))) {
            out += QChar(c);
        } else if (c == ' ' && blankAsPlus) {
            out += u'+';
        } else {
            out += u'%';
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 0xF]);
        }
    }
    return out;
}

} // namespace

QString encodeQueryComponent(const QString& text) { return percentEncode(text, "-._~", true); }

QList<QPair<QString, QString>> decodeFormQuery(const QString& encodedQuery)
{
    QList<QPair<QString, QString>> pairs;
    const auto decode = [](QString part) {
        part.replace(u'+', u' ');
        return QUrl::fromPercentEncoding(part.toUtf8());
    };
    for (const QString& pair : encodedQuery.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals < 0) {
            pairs.append({decode(pair), QString()});
        } else {
            pairs.append({decode(pair.left(equals)), decode(pair.mid(equals + 1))});
        }
    }
    return pairs;
}

QString encodeUriComponent(const QString& text) { return percentEncode(text, "-_.!~*'()", false); }

} // namespace tavelin

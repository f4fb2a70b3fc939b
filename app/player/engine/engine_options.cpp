/*
 * Translates one attempt to open an item into the list of options set on the engine.
 * applyEngineOptions calls engineOptionsFor, which takes its values from the helpers for demuxer
 * options, subtitle languages and header fields. Header names and values pass through isHeaderName
 * and cleanHeaderValue before they become options. The functions keep no state between calls, so
 * the same attempt gives the same options.
 */
#include "app/player/engine/engine_options.h"

#include <QUrl>

#include <algorithm>

namespace tavelin {
namespace {

const QString kFirstUserAgent = QStringLiteral("Firefox/140.0");

bool isUserAgent(const QString& name) { return name.compare(QStringLiteral("user-agent"), Qt::CaseInsensitive) == 0; }

// Covers carriage return and line feed, which would end a header line early, and also tab and DEL.
bool isControl(QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; }

// RFC 9110 token characters.
bool isTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x80) return false;
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) return true;
    return QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

} // namespace

QString userAgentForIndex(int index)
{
    static const QString agents[kUserAgentCount] = {kFirstUserAgent, QStringLiteral("VLC/3.0.21 LibVLC/3.0.21")};
    // An index outside the list takes the nearest end: -1 gives the first agent, 5 the last.
    return agents[std::clamp(index, 0, kUserAgentCount - 1)];
}

OrderedTextMap defaultRequestHeaders(const std::optional<QString>& userAgent)
{
    // The first agent stands in only when none is given; an empty text counts as given and stays
    // empty.
    return {
        {QStringLiteral("User-Agent"), userAgent.value_or(kFirstUserAgent)},
        {QStringLiteral("Accept"), QStringLiteral("*/*")},
        {QStringLiteral("Connection"), QStringLiteral("keep-alive")},
    };
}

QStringList protocolWhitelist(bool remote)
{
    if (remote) {
        return {u"udp"_qs, u"rtp"_qs, u"tcp"_qs, u"tls"_qs, u"http"_qs, u"https"_qs, u"crypto"_qs, u"rtmp"_qs, u"rtsp"_qs};
    }
    return {u"udp"_qs, u"rtp"_qs, u"tcp"_qs, u"tls"_qs, u"data"_qs, u"file"_qs, u"http"_qs, u"https"_qs, u"crypto"_qs, u"rtmp"_qs,
        u"rtsp"_qs};
}

bool isRemoteMediaUrl(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    // A one-letter scheme is a drive letter of a local path.
    return scheme.size() > 1 && scheme != QStringLiteral("file");
}

// Tracks label a language in different ways, so each known code expands to its three-letter,
// two-letter, named and regional forms, in order of preference. Another code, or an empty one, is
// passed on unchanged.
QString subtitleLanguagesFor(const QString& preferredLanguage)
{
    if (preferredLanguage == QStringLiteral("tr")) return QStringLiteral("tur,tr,turkish,tur-TR");
    if (preferredLanguage == QStringLiteral("en")) return QStringLiteral("eng,en,english,en-US");
    if (preferredLanguage == QStringLiteral("de")) return QStringLiteral("ger,deu,de,german,de-DE");
    if (preferredLanguage == QStringLiteral("es")) return QStringLiteral("spa,es,spanish,es-ES");
    if (preferredLanguage == QStringLiteral("fr")) return QStringLiteral("fre,fra,fr,french,fr-FR");
    if (preferredLanguage == QStringLiteral("it")) return QStringLiteral("ita,it,italian,it-IT");
    return preferredLanguage;
}

QString buildLavfOptions(bool live, bool remote)
{
    QStringList parts{QStringLiteral("seg_max_retry=5"), QStringLiteral("strict=experimental")};
    if (!remote) parts.append(QStringLiteral("allowed_extensions=ALL"));
    // Commas separate the options of this text, so the brackets are needed to hold the protocol
    // list together as one value; without them it would be split after "udp".
    parts.append(QStringLiteral("protocol_whitelist=[") + protocolWhitelist(remote).join(u',') + u']');
    parts.append(live ? QStringLiteral("fflags=+nobuffer+discardcorrupt+flush_packets") : QStringLiteral("fflags=+discardcorrupt"));
    return parts.join(u',');
}

bool isHeaderName(const QString& name)
{
    // The loop below would accept an empty name, having no character to reject.
    if (name.isEmpty()) return false;
    for (QChar c : name) {
        if (!isTokenChar(c)) return false;
    }
    return true;
}

QString cleanHeaderValue(const QString& value)
{
    QString cleaned;
    cleaned.reserve(value.size());
    for (QChar c : value) {
        if (!isControl(c)) cleaned.append(c);
    }
    // Trimming comes last, so that spaces laid bare by a removed control character go too.
    // Characters are dropped, not replaced: "a", CR, LF, "b" becomes "ab".
    return cleaned.trimmed();
}

QStringList buildHttpHeaderFields(const OrderedTextMap& headers)
{
    QStringList entries;
    for (const auto& [name, value] : headers) {
        // An unusable name or value costs only its own header; the others are still sent.
        if (isUserAgent(name) || !isHeaderName(name)) continue;
        const QString cleaned = cleanHeaderValue(value);
        if (cleaned.isEmpty()) continue;
        entries.append(name + QStringLiteral(": ") + cleaned);
    }
    return entries;
}

OrderedTextMap mediaRequestHeaders(const QString& userAgent, const OrderedTextMap& itemHeaders)
{
    OrderedTextMap merged;
    for (const auto& [name, value] : defaultRequestHeaders(userAgent)) {
        bool replaced = false;
        for (const auto& [itemName, itemValue] : itemHeaders) {
            if (itemName.compare(name, Qt::CaseInsensitive) == 0) {
                replaced = true;
                break;
            }
        }
        // A default is left out when the item has that header in another case. With "user-agent"
        // from the item, only Accept and Connection come from the defaults, and the result does
        // not hold two spellings of one name.
        if (!replaced) merged.insertOrAssign(name, value);
    }
    for (const auto& [name, value] : itemHeaders) merged.insertOrAssign(name, value);
    return merged;
}

EngineOptions engineOptionsFor(const EngineAttempt& attempt)
{
    const bool live = attempt.live;
    const auto text = [](const char* value) { return EngineOptionValue(QString::fromLatin1(value)); };
    EngineOptions options{
        {QStringLiteral("user-agent"), cleanHeaderValue(attempt.userAgent)},
        {QStringLiteral("network-timeout"), text(live ? "30" : "60")},
        {QStringLiteral("tls-verify"), text("yes")},
        {QStringLiteral("hr-seek"), text("no")},
        {QStringLiteral("cache"), text("yes")},
        {QStringLiteral("cache-on-disk"), text("no")},
        {QStringLiteral("hwdec"), text(attempt.hardwareDecoding ? "auto" : "no")},
        {QStringLiteral("audio-fallback-to-null"), text("yes")},
        {QStringLiteral("vd-lavc-dr"), text("no")},
        {QStringLiteral("demuxer-lavf-hacks"), text("yes")},
        {QStringLiteral("demuxer-lavf-analyzeduration"), text(live ? "2" : "5")},
        {QStringLiteral("demuxer-lavf-probesize"), text(live ? "5000000" : "10000000")},
        {QStringLiteral("demuxer-lavf-o"), buildLavfOptions(live, isRemoteMediaUrl(attempt.url))},
        {QStringLiteral("stream-lavf-o"),
            text("reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,reconnect_delay_max=5")},
    };
    // Live streams are not treated as seekable and keep no data behind the playing position; other
    // items are forced seekable.
    if (live) {
        options.append({QStringLiteral("force-seekable"), text("no")});
        options.append({QStringLiteral("demuxer-max-back-bytes"), text("0")});
        options.append({QStringLiteral("demuxer-seekable-cache"), text("no")});
    } else {
        options.append({QStringLiteral("force-seekable"), text("yes")});
    }
    options.append({QStringLiteral("slang"), subtitleLanguagesFor(attempt.preferredLanguage)});
    options.append({QStringLiteral("subs-with-matching-audio"), text("no")});
    if (!attempt.headers.isEmpty()) {
        const QString* referrer = attempt.headers.find(QStringLiteral("Referer"));
        // The lookup is by exact name, hence the second try in lower case.
        if (!referrer) referrer = attempt.headers.find(QStringLiteral("referer"));
        if (referrer) {
            const QString cleaned = cleanHeaderValue(*referrer);
            if (!cleaned.isEmpty()) options.append({QStringLiteral("referrer"), cleaned});
        }
        const QStringList fields = buildHttpHeaderFields(attempt.headers);
        // Handed over as a list, not joined, so a comma inside a value needs no escaping here.
        if (!fields.isEmpty()) options.append({QStringLiteral("http-header-fields"), fields});
    }
    return options;
}

// The attempt is taken by value so that it lives in the coroutine's own frame while it waits. The
// engine is only referenced and must outlive the task.
QCoro::Task<> applyEngineOptions(MediaEngine& engine, EngineAttempt attempt)
{
    if (engine.isNative()) co_return;
    EngineOptions options = engineOptionsFor(attempt);
    co_await engine.setOptions(std::move(options));
}

} // namespace tavelin

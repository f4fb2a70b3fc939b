/*
 * Builds the addresses under which a panel may serve a stream, and the address of its XMLTV guide.
 * Each one joins the endpoint's origin with its encoded credentials; streams add a path shape, an
 * id and perhaps an extension. The order of a candidate list is the order of the attempts, and a
 * repeated entry keeps its first place.
 */
#include "app/providers/xtream/xtream_stream_urls.h"

#include "app/core/uri.h"
#include "app/providers/xtream/server_origin.h"

#include <QRegularExpression>

namespace tavelin {
namespace {

void appendOnce(QStringList& list, const QString& entry)
{
    if (!list.contains(entry)) list.append(entry);
}

} // namespace

QString ProviderEndpoint::origin() const { return ServerOrigin::fromUrl(url()).toString(); }

// Each part is encoded on its own and the slash added afterwards, so that it remains the separator
// between the two.
QString ProviderEndpoint::credentialPath() const { return encodeUriComponent(username()) + u'/' + encodeUriComponent(password()); }

QString ProviderEndpoint::xmltvUrl() const
{
    return origin() + QStringLiteral("/xmltv.php?username=") + encodeQueryComponent(username()) + QStringLiteral("&password=")
        + encodeQueryComponent(password());
}

QStringList xtreamLiveUrlCandidates(const ProviderEndpoint& endpoint, std::int64_t streamId)
{
    const QString origin = endpoint.origin();
    const QString creds = endpoint.credentialPath();
    const QString id = QString::number(streamId);
    QStringList list;
    appendOnce(list, origin + u'/' + creds + u'/' + id);
    appendOnce(list, origin + QStringLiteral("/live/") + creds + u'/' + id + QStringLiteral(".ts"));
    appendOnce(list, origin + QStringLiteral("/live/") + creds + u'/' + id + QStringLiteral(".m3u8"));
    appendOnce(list, origin + u'/' + creds + u'/' + id + QStringLiteral(".ts"));
    appendOnce(list, origin + u'/' + creds + u'/' + id + QStringLiteral(".m3u8"));
    appendOnce(list, origin + QStringLiteral("/live/") + creds + u'/' + id);
    return list;
}

QStringList xtreamVodUrlCandidates(const ProviderEndpoint& endpoint, const QString& containerExtension, const QString& contentType,
    std::int64_t streamId)
{
    // Other values, "Series" or an empty text among them, give the movie path.
    const QString kind = contentType == u"series" ? QStringLiteral("series") : QStringLiteral("movie");
    const QString base = endpoint.origin() + u'/' + kind + u'/' + endpoint.credentialPath() + u'/' + QString::number(streamId);
    static const QStringList common = {QStringLiteral("mkv"), QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("ts"),
        QStringLiteral("m3u8"), QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("flv"), QStringLiteral("mov"),
        QStringLiteral("m4v"), QStringLiteral("wmv")};
    QStringList list;
    // An extension the item names moves to the front and is not repeated: "mp4" gives mp4, mkv,
    // avi and so on, twelve addresses with the bare one.
    for (const QString& extension : parseContainerExtensions(containerExtension) + common) {
        if (!extension.isEmpty()) appendOnce(list, base + u'.' + extension);
    }
    appendOnce(list, base);
    return list;
}

QStringList parseContainerExtensions(const QString& text)
{
    // A run of separators counts as one, so "mp4, mkv" has no empty piece in the middle.
    static const QRegularExpression separators(QStringLiteral("[|,;/\\s]+"));
    QStringList extensions;
    for (QString piece : text.split(separators, Qt::SkipEmptyParts)) {
        piece = piece.trimmed().toLower();
        if (piece.startsWith(u'.')) piece.remove(0, 1);
        const qsizetype query = piece.indexOf(u'?');
        if (query > 0) piece.truncate(query);
        // Duplicates are judged after the clean-up: "MP4;.mp4" gives a single "mp4". A piece that
        // was only a dot is empty by now and is dropped.
        if (!piece.isEmpty()) appendOnce(extensions, piece);
    }
    return extensions;
}

} // namespace tavelin

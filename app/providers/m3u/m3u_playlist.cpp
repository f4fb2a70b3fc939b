/*
 * Turns a downloaded body or a bare address into a playlist result. Parsing runs first and
 * records, beside the channels, what the start and length of the text say about it. Those facts
 * matter only when no channels were found: together with the content type they then choose between
 * a single stream, an empty playlist and an error.
 */
#include "app/providers/m3u/m3u_playlist.h"

#include "app/content/decoding/gzip_inflater.h"
#include "app/core/errors.h"
#include "app/core/uri.h"
#include "app/providers/m3u/m3u_parser.h"

namespace tavelin {

PlaylistParseOutput parsePlaylistBytes(const PlaylistParseJob& job)
{
    QByteArray bytes = job.gzip ? gunzipCapped(job.bytes, job.decompressedCap) : job.bytes;
    PlaylistParseOutput output;
    // Both checks must read the bytes before the parser call below moves them away.
    output.startsWithM3uHeader = startsWithM3uHeader(bytes);
    output.tooShortForAList = isShorterThanM3uHeader(bytes);
    output.result = parseM3u(std::move(bytes), job.defaultCategoryName, &output.notes, job.maxChannels);
    return output;
}

bool isDirectMediaUrl(const QString& url)
{
    const std::optional<QUrl> parsed = parseUriSafely(url);
    if (!parsed) return false;
    const QString path = parsed->path().toLower();
    // Only the lowercased path counts: /film.MP4?x=1 matches, /play?file=a.mp4 does not.
    for (const char* ending : {".ts", ".mp4", ".mkv", ".avi", ".mov"}) {
        if (path.endsWith(QLatin1StringView(ending))) return true;
    }
    return false;
}

M3uParseResult singleStreamPlaylist(const QString& url, const QString& defaultCategoryName)
{
    const std::optional<QUrl> parsed = parseUriSafely(url);
    const QString name = parsed && !parsed->host().isEmpty() ? parsed->host() : url;
    const QByteArray nameText = name.toUtf8();
    PlaylistChannelsBuilder channels(nameText + url.toUtf8());
    const char* text = channels.text().constData();
    PlaylistChannelsBuilder::Channel channel;
    if (!nameText.isEmpty()) channel.name = channels.spanOf(text, text + nameText.size());
    channel.url = channels.spanOf(text + nameText.size(), text + channels.text().size());
    // Must equal the id of the category appended below, or the channel belongs to no listed group.
    channel.groups = channels.groupIds({QStringLiteral("uncategorized")});
    channels.add(channel, stableStreamId(name, url));
    M3uParseResult result;
    result.channels = channels.finish();
    result.categories.append(MediaCategory{QStringLiteral("uncategorized"), defaultCategoryName});
    return result;
}

namespace {

// The media type of a Content-Type value: what comes before any parameters.
QByteArray mediaTypeOf(QByteArrayView contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.first(semicolon)).trimmed().toByteArray();
}

} // namespace

bool isMediaContentType(QByteArrayView contentType)
{
    const QByteArray type = mediaTypeOf(contentType).toLower();
    // Has to precede the prefix tests, as audio/x-mpegurl would pass for audio.
    if (type.contains("mpegurl")) return false; // M3U playlists and HLS manifests are read, not played
    return type.startsWith("video/") || type.startsWith("audio/") || type == "application/dash+xml";
}

M3uParseResult playlistOfDownload(PlaylistParseOutput output, const QString& url, QByteArrayView contentType, const QString& defaultCategoryName)
{
    if (!output.result.channels.isEmpty()) return std::move(output.result);
    // Checked before the header flag: HLS manifests also start with #EXTM3U and would otherwise
    // come back as empty playlists.
    if (output.result.looksLikeHls) return singleStreamPlaylist(url, defaultCategoryName);
    if (output.startsWithM3uHeader || output.tooShortForAList) return std::move(output.result);
    QByteArray type = mediaTypeOf(contentType);
    // A plain list of stream addresses served as a media playlist (a radio's
    // .m3u): the player opens the list itself.
    if (type.toLower().contains("mpegurl")) return singleStreamPlaylist(url, defaultCategoryName);
    // Bounds how much of the server's text enters the error message.
    type.truncate(64);
    const QString shown = type.isEmpty() ? QStringLiteral("no content type") : QString::fromLatin1(type);
    throw AppError(QStringLiteral("Playlist is not an M3U list (") + shown + u')');
}

} // namespace tavelin

/*
 * Turns playlist input into parsed channels and categories by two routes. Downloaded bytes go
 * through optional gunzip, UTF-8 decoding and the M3U parser, while a single address is wrapped as
 * a one-channel result without parsing any M3U text. The functions keep no state between calls.
 */
#include "app/sources/m3u/m3u_playlist.h"

#include "app/catalog/decoding/gzip_inflater.h"
#include "app/core/uri.h"
#include "app/sources/m3u/m3u_parser.h"

namespace tavelin {

PlaylistParseOutput parsePlaylistBytes(const PlaylistParseJob& job)
{
    const QByteArray bytes = job.gzip ? gunzipCapped(job.bytes, job.decompressedCap) : job.bytes;
    const QString text = QString::fromUtf8(bytes);
    PlaylistParseOutput output;
    output.result = parseM3u(text, job.defaultCategoryName, &output.notes);
    // Whitespace before the header is ignored, but the match is case-sensitive.
    output.startsWithM3uHeader = QStringView(text).trimmed().startsWith(QLatin1StringView("#EXTM3U"));
    return output;
}

bool isDirectMediaUrl(const QString& url)
{
    const std::optional<QUrl> parsed = parseUriSafely(url);
    if (!parsed) return false;
    // Only the path counts, not the query: "/a.TS?x=1" gives true, "/get?f=a.ts" gives false.
    const QString path = parsed->path().toLower();
    for (const char* ending : {".ts", ".mp4", ".mkv", ".avi", ".mov"}) {
        if (path.endsWith(QLatin1StringView(ending))) return true;
    }
    return false;
}

M3uParseResult singleStreamPlaylist(const QString& url, const QString& defaultCategoryName)
{
    const std::optional<QUrl> parsed = parseUriSafely(url);
    const QString name = parsed && !parsed->host().isEmpty() ? parsed->host() : url;
    LiveStream channel;
    channel.name = name;
    channel.url = url;
    channel.streamId = QString::number(stableStreamId(name, url));
    channel.categoryId = QStringLiteral("uncategorized");
    M3uParseResult result;
    result.channels.append(std::move(channel));
    // Same id as the channel's categoryId, so that the channel belongs to a listed category.
    result.categories.append(MediaCategory{QStringLiteral("uncategorized"), defaultCategoryName});
    return result;
}

} // namespace tavelin

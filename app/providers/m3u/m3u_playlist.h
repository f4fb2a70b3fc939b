#pragma once

#include "app/providers/m3u/m3u_parse_result.h"
#include "app/providers/m3u/m3u_parser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace tavelin {

// What the background worker gets: plain data only.
struct PlaylistParseJob {
    QByteArray bytes;
    bool gzip = false;
    qint64 decompressedCap = 157286400;
    QString defaultCategoryName;
    qsizetype maxChannels = kMaxPlaylistChannels;
};

struct PlaylistParseOutput {
    M3uParseResult result;
    bool startsWithM3uHeader = false;
    // The text, without white space, is too short even for "#EXTM3U".
    bool tooShortForAList = false;
    // Parts of lines the parser left out, for the caller to log.
    QStringList notes;
};

// Runs on a worker: inflates (under the cap) when gzip and parses the UTF-8
// bytes (malformed ones read as U+FFFD). Raises for corrupt or oversized gzip
// data and for more channels than `maxChannels`.
PlaylistParseOutput parsePlaylistBytes(const PlaylistParseJob& job);

// A URL whose path names a media file (.ts, .mp4, .mkv, .avi, .mov) is played
// as it is, without being downloaded as a playlist.
bool isDirectMediaUrl(const QString& url);

// A playlist of one channel: the URL itself.
M3uParseResult singleStreamPlaylist(const QString& url, const QString& defaultCategoryName);

// A reply's Content-Type that names media itself (video or audio, but not one
// of the playlist types such as audio/x-mpegurl): the address is a stream.
bool isMediaContentType(QByteArrayView contentType);

// What a downloaded playlist stands for when it lists no channels. An HLS
// manifest, or a list of addresses served as a media playlist (an mpegurl
// type), is the one stream of `url`; an "#EXTM3U" list without channels, or
// a body too short to hold one, is an empty playlist. Any other text (an
// error page, a JSON reply) raises AppError "Playlist is not an M3U list
// (<content type>)": it must not pass for a working playlist.
M3uParseResult playlistOfDownload(PlaylistParseOutput output, const QString& url, QByteArrayView contentType,
    const QString& defaultCategoryName);

} // namespace tavelin

#pragma once

#include "app/sources/m3u/m3u_parse_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavelin {

// What the background worker gets: plain data only.
struct PlaylistParseJob {
    QByteArray bytes;
    bool gzip = false;
    qint64 decompressedCap = 157286400;
    QString defaultCategoryName;
};

struct PlaylistParseOutput {
    M3uParseResult result;
    bool startsWithM3uHeader = false;
    // Parts of lines the parser left out, for the caller to log.
    QStringList notes;
};

// Runs on a worker: inflates (under the cap) when gzip, decodes UTF-8 with
// replacement and parses. Raises for corrupt or oversized gzip data.
PlaylistParseOutput parsePlaylistBytes(const PlaylistParseJob& job);

// A URL whose path names a media file (.ts, .mp4, .mkv, .avi, .mov) is played
// as it is, without being downloaded as a playlist.
bool isDirectMediaUrl(const QString& url);

// A playlist of one channel: the URL itself.
M3uParseResult singleStreamPlaylist(const QString& url, const QString& defaultCategoryName);

} // namespace tavelin

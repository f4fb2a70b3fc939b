#pragma once

#include "app/content/records/media_category.h"
#include "app/providers/m3u/playlist_channels.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavelin {

// A parsed playlist: live channels only.
struct M3uParseResult {
    PlaylistChannels channels;
    QList<MediaCategory> categories;
    // The XMLTV guide the playlist header names.
    std::optional<QString> guideUrl;
    // The text turned out to be an HLS manifest before any channel was read.
    bool looksLikeHls = false;

    bool operator==(const M3uParseResult&) const = default;
};

} // namespace tavelin

#pragma once

#include "app/core/insertion_ordered_map.h"
#include "app/providers/m3u/m3u_parse_result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tavelin {

// More channels than this fail the parse: a playlist that large is no
// channel list a viewer can use, and a small gzip body can otherwise unpack
// into millions of minimal entries.
constexpr qsizetype kMaxPlaylistChannels = 1000000;

// Parses an (extended) M3U playlist into live channels and their groups,
// straight from its UTF-8 bytes; malformed bytes read as U+FFFD and a
// leading byte order mark is skipped. The channels keep `text` (shared, not
// copied). A pure function of its input. Lines it had to leave out in part
// (a header pair with a broken percent escape) are described in `notes` when
// given. Raises AppError "Playlist too large (over <n> channels)" past
// `maxChannels`.
M3uParseResult parseM3u(QByteArray text, const QString& defaultCategoryName, QStringList* notes = nullptr,
    qsizetype maxChannels = kMaxPlaylistChannels);

// Whether the text, after a byte order mark and white space, begins with "#EXTM3U".
bool startsWithM3uHeader(QByteArrayView text);
// Whether the text, without a byte order mark and white space, is shorter than "#EXTM3U".
bool isShorterThanM3uHeader(QByteArrayView text);

// A ten-digit id starting with 1 that stays the same across reloads while the
// guide id (or else the name) and the URL stay the same.
std::int64_t stableStreamId(QStringView name, QStringView url, QStringView guideId = {});

// The category id of a group name: its ASCII slug, with a hash of the whole
// name appended when it holds non-ASCII letters so that such groups stay apart.
QString categoryIdFor(QStringView groupName);

// The title after the first comma outside double quotes of an #EXTINF line.
std::optional<QString> extinfTitle(QStringView line);

// The request header a playlist option name stands for (User-Agent, Referer
// or Origin), or none.
std::optional<QString> headerNameFor(QStringView name);

// Applies "Name=value&Name=value" pairs (values percent-encoded) to `headers`.
// A pair whose value has a broken escape is left out and described in `notes`.
void parseHeaderPairs(QStringView text, OrderedTextMap& headers, QStringList* notes = nullptr);

// Header values without control characters and surrounding blanks; empty
// values dropped; none when nothing is left.
std::optional<OrderedTextMap> cleanHeaders(const OrderedTextMap& headers);

} // namespace tavelin

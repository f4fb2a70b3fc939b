#pragma once

#include "app/core/insertion_ordered_map.h"
#include "app/player/engine/media_engine.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin {

// The user agents the retry ladder walks through, by index.
inline constexpr int kUserAgentCount = 2;
QString userAgentForIndex(int index);

// "User-Agent" (the given one, or the ladder's first), "Accept" and "Connection".
OrderedTextMap defaultRequestHeaders(const std::optional<QString>& userAgent = std::nullopt);

// The protocols a stream may use, nested ones included.
QStringList protocolWhitelist(bool remote);

// True for an address that the player fetches over the network; only local
// files and plain paths are not remote.
bool isRemoteMediaUrl(const QString& url);

// The value of "slang" for a preferred language code.
QString subtitleLanguagesFor(const QString& preferredLanguage);

// The value of "demuxer-lavf-o". A remote item's streams may not reach local
// files: its whitelist has no "file" or "data" and ffmpeg's check of segment
// extensions stays on.
QString buildLavfOptions(bool live, bool remote = true);

// Header names must be HTTP tokens; anything else could smuggle a header line.
bool isHeaderName(const QString& name);
// The value with every control character removed and trimmed.
QString cleanHeaderValue(const QString& value);

// "Name: value" entries of "http-header-fields", in the map's order: no user
// agent (it has its own option), no header with a name that is not a token or
// a value that is empty once cleaned.
QStringList buildHttpHeaderFields(const OrderedTextMap& headers);

// The headers of every request of an open: the defaults for the user agent,
// with the item's headers over them (a header of the item replaces the
// default of the same name, compared without case).
OrderedTextMap mediaRequestHeaders(const QString& userAgent, const OrderedTextMap& itemHeaders);

// What one attempt to open an item sets on the engine.
struct EngineAttempt {
    OrderedTextMap headers;
    bool hardwareDecoding = true;
    bool live = false;
    QString preferredLanguage;
    QString userAgent;
    // The address the attempt opens; decides the protocols it may use.
    QString url;
};

// The options of an attempt, in the order they are set.
EngineOptions engineOptionsFor(const EngineAttempt& attempt);

// Sets the attempt's options on the engine and waits until all are set.
// Nothing for a native engine.
QCoro::Task<> applyEngineOptions(MediaEngine& engine, EngineAttempt attempt);

} // namespace tavelin

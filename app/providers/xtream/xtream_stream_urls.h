#pragma once

#include "app/content/accounts/provider_endpoint.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tavelin {

// Panels differ in which path shape and which file extension they serve, so
// every stream has an ordered list of candidate addresses: the player opens
// the first and falls back through the rest.

// Six live addresses, the bare one without "live" first.
QStringList xtreamLiveUrlCandidates(const ProviderEndpoint& endpoint, std::int64_t streamId);
// The item's own extensions first, then the common ones, then the bare
// address; `contentType` "series" (exactly) picks the series path.
QStringList xtreamVodUrlCandidates(const ProviderEndpoint& endpoint, const QString& containerExtension, const QString& contentType,
    std::int64_t streamId);
// "MKV|.mp4?x" → "mkv", "mp4": split at "|,;/" and blanks, lower-cased, one
// leading dot and any "?…" tail dropped, first appearance kept.
QStringList parseContainerExtensions(const QString& text);

} // namespace tavelin

#pragma once

#include "app/content/accounts/provider_endpoint.h"
#include "app/core/insertion_ordered_map.h"
#include "app/core/result.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavelin {

// What the player opens for one item: the first address, the ones to try
// after it in order, and the headers to send with each.
struct StreamSource {
    QString streamId;
    // "live", "movie" or "series".
    QString contentType;
    QString title;
    QString url;
    QStringList fallbackUrls;
    std::optional<std::int64_t> durationSecs;
    OrderedTextMap headers;

    bool operator==(const StreamSource&) const = default;
};

struct StreamSourceParams {
    ProviderEndpoint endpoint;
    QString contentType;
    QString streamId;
    // The item's container extension or list of them; may be empty.
    QString extensions;
    QString title;
    std::optional<std::int64_t> durationSecs;
};

// The panel road: the fixed address templates of the content type, the first
// one opened and the others kept as fallbacks; panels need no headers.
Result<StreamSource> xtreamStreamSource(const ProviderEndpoint& endpoint, const QString& contentType, const QString& streamId,
    const QString& extensions, const QString& title, std::optional<std::int64_t> durationSecs);

} // namespace tavelin

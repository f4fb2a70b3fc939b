#pragma once

#include "app/content/accounts/provider_endpoint.h"
#include "app/content/records/xtream_vod_info.h"
#include "app/core/http_client.h"
#include "app/core/scheduler.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>

namespace tavelin {

// Fetches one movie's full details (get_vod_info) over an HTTP client of its
// own. The reply is read strictly: a reply of the wrong shape fails as a
// whole, and nothing half-read is cached.
class VodInfoClient {
public:
    static constexpr Milliseconds kTimeout{20000};
    // A movie's details are a few kilobytes; a reply far above is not one.
    static constexpr qint64 kReplyCap = 16LL * 1024 * 1024;

    explicit VodInfoClient(std::shared_ptr<Scheduler> scheduler = systemScheduler(), Milliseconds timeout = kTimeout);

    // Throws CatalogCheckError for a status other than 200 (with the status,
    // the address without its password and the start of the body) and for a
    // reply that is not a JSON object; AppError when the strict reading fails.
    QCoro::Task<XtreamVodInfo> fetch(ProviderEndpoint endpoint, std::int64_t id);

    static QUrl requestUrl(const ProviderEndpoint& endpoint, std::int64_t id);
    // The body as text. JSON is UTF-8, whatever a panel says: bytes that are
    // valid UTF-8 are read so; other bytes are read as ISO-8859-1, unless the
    // reply named UTF-8, when they are an error.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

private:
    HttpClient http_;
    Milliseconds timeout_;
};

} // namespace tavelin

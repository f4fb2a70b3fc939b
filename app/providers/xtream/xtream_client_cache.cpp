/*
 * Finds a client by its key or creates and stores one. Storing comes after creation has succeeded,
 * so a failed attempt leaves no entry and the next call tries again.
 */
#include "app/providers/xtream/xtream_client_cache.h"

#include "app/core/type_name.h"

namespace tavelin {

XtreamClientCache::XtreamClientCache(std::shared_ptr<AppLogger> logger, std::shared_ptr<Scheduler> scheduler)
    : logger_(std::move(logger)), scheduler_(std::move(scheduler))
{
}

QString XtreamClientCache::clientKey(const ProviderEndpoint& endpoint)
{
    // Uses the URL text as stored, not the parsed origin, so two spellings of one server get
    // separate clients. The key contains the password in plain text.
    return endpoint.url() + u'|' + endpoint.username() + u'|' + endpoint.password();
}

std::shared_ptr<XtreamCode> XtreamClientCache::clientFor(const ProviderEndpoint& endpoint)
{
    const QString key = clientKey(endpoint);
    if (const auto found = clients_.constFind(key); found != clients_.constEnd()) return *found;
    try {
        auto client = XtreamCode::create(ServerOrigin::fromUrl(endpoint.url()), endpoint.username(), endpoint.password(), scheduler_, logger_);
        clients_.insert(key, client);
        return client;
    } catch (const std::exception& error) {
        logger_->logError(QStringLiteral("❌ XtreamCode initialization failed: ") + describeException(error), typeNameOf<XtreamClientCache>());
        // Rethrows the same exception with its type intact.
        throw;
    }
}

} // namespace tavelin

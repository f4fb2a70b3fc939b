#pragma once

#include "app/content/accounts/provider_endpoint.h"
#include "app/core/app_logger.h"
#include "app/core/scheduler.h"
#include "app/providers/xtream/xtream_code.h"

#include <QHash>

#include <memory>

namespace tavelin {

// Hands out the panel client of an account.
class XtreamClientProvider {
public:
    virtual ~XtreamClientProvider() = default;
    virtual std::shared_ptr<XtreamCode> clientFor(const ProviderEndpoint& endpoint) = 0;
};

// One client per stored URL, user name and password, kept for the run, so
// every call of an account reuses its HTTP client. A changed password makes a
// new client.
class XtreamClientCache final : public XtreamClientProvider {
public:
    explicit XtreamClientCache(std::shared_ptr<AppLogger> logger, std::shared_ptr<Scheduler> scheduler = systemScheduler());

    // Raises (after logging) when the endpoint's URL names no server.
    std::shared_ptr<XtreamCode> clientFor(const ProviderEndpoint& endpoint) override;

    static QString clientKey(const ProviderEndpoint& endpoint);

private:
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<Scheduler> scheduler_;
    QHash<QString, std::shared_ptr<XtreamCode>> clients_;
};

} // namespace tavelin

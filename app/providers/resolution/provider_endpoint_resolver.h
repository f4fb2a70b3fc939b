#pragma once

#include "app/content/accounts/provider_endpoint.h"
#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/result.h"
#include "app/core/use_case.h"
#include "app/providers/resolution/endpoint_probe.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

struct ResolveEndpointParams {
    QString url;
    QString username;
    QString password;
    // Set when an account is added: a line that has run out is refused then,
    // while editing an existing account still works.
    bool requireActiveLine = false;

    bool operator==(const ResolveEndpointParams&) const = default;
};

// Finds the working portal script for a MAC and a portal address; none when
// no candidate answers.
using PortalEndpointDiscovery = std::function<QCoro::Task<std::optional<QString>>(QString mac, QString portalUrl)>;

// Turns what the user typed into the endpoint that is stored: a Stalker
// portal when the user name is a MAC with no password on a portal address,
// otherwise the panel origin that accepts the credentials.
class ProviderEndpointResolver {
public:
    // Log lines of the resolution carry the catalogue's tag, as every other
    // line about reaching a provider does.
    static inline const QString kLogTag = QStringLiteral("CatalogRepository");

    ProviderEndpointResolver(std::shared_ptr<EndpointProbe> probe, PortalEndpointDiscovery discoverPortal, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<Clock> clock = systemClock());

    // Failures carry "error_endpoint_unreachable", "error_endpoint_auth_failed"
    // or "error_endpoint_inactive".
    QCoro::Task<Result<ProviderEndpoint>> resolveProviderEndpoint(QString url, QString username, QString password, bool requireActiveLine);

private:
    std::shared_ptr<EndpointProbe> probe_;
    PortalEndpointDiscovery discoverPortal_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<Clock> clock_;
};

class ResolveEndpoint : public UseCase<ResolveEndpointParams, ProviderEndpoint> {
public:
    ResolveEndpoint(std::shared_ptr<ProviderEndpointResolver> resolver, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), resolver_(std::move(resolver)) {}

protected:
    QCoro::Task<Result<ProviderEndpoint>> execute(std::optional<ResolveEndpointParams> params) override;

private:
    std::shared_ptr<ProviderEndpointResolver> resolver_;
};

} // namespace tavelin

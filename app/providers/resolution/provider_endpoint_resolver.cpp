/*
 * Decides whether typed input means a Stalker portal or an Xtream panel, has the address checked
 * accordingly, and returns the endpoint to store or a failure with a message key. The portal path
 * relies on the discovery function passed in, the panel path on EndpointProbe. ResolveEndpoint
 * puts this behind the use case interface and refuses absent parameters itself.
 */
#include "app/providers/resolution/provider_endpoint_resolver.h"

#include "app/core/message_key.h"
#include "app/providers/resolution/xtream_base_candidates.h"

namespace tavelin {
namespace {

const QString kUnreachable = messageKey(u"error_endpoint_unreachable");
const QString kAuthFailed = messageKey(u"error_endpoint_auth_failed");
const QString kInactive = messageKey(u"error_endpoint_inactive");

} // namespace

ProviderEndpointResolver::ProviderEndpointResolver(std::shared_ptr<EndpointProbe> probe, PortalEndpointDiscovery discoverPortal,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock)
    : probe_(std::move(probe)), discoverPortal_(std::move(discoverPortal)), logger_(std::move(logger)), clock_(std::move(clock))
{
}

QCoro::Task<Result<ProviderEndpoint>> ProviderEndpointResolver::resolveProviderEndpoint(
    QString url, QString username, QString password, bool requireActiveLine)
{
    const QString user = username.trimmed();
    const QString pass = password.trimmed();
    // All three conditions must hold. A MAC typed with a password, or on an address without a
    // portal path, is treated as a panel login.
    if (pass.isEmpty() && isMacAddress(user) && looksLikePortalUrl(url)) {
        // Upper case gives one stored spelling, whichever way the MAC was typed.
        const QString mac = user.toUpper();
        const QString portalUrl = url.trimmed();
        auto discovery = discoverPortal_(mac, portalUrl);
        const std::optional<QString> portal = co_await std::move(discovery);
        if (!portal) co_return Result<ProviderEndpoint>::failure(kUnreachable);
        // The address as typed is kept: the portal script is found again on
        // every start, and may move.
        co_return Result<ProviderEndpoint>::success(ProviderEndpoint(mac, QString(), portalUrl, AccountSourceType::stalker));
    }

    // The password comes first here, and as all three arguments are QString a swap would still
    // compile. The probe trims the credentials itself, in the same way as the pair stored below.
    auto search = probe_->findWorkingBase(password, url, username);
    const EndpointProbeResult found = co_await std::move(search);
    if (!found.baseUrl) {
        logger_->logError(QStringLiteral("Endpoint resolution failed for \"") + url + QStringLiteral("\" (reachedPanel=")
                + (found.reachedPanel ? QStringLiteral("true") : QStringLiteral("false")) + u')',
            kLogTag);
        co_return Result<ProviderEndpoint>::failure(found.reachedPanel ? kAuthFailed : kUnreachable);
    }
    // This runs only after the login was accepted, so a wrong password is reported as such and not
    // as an inactive line.
    if (requireActiveLine && found.isInactive(clock_->now())) co_return Result<ProviderEndpoint>::failure(kInactive);
    co_return Result<ProviderEndpoint>::success(ProviderEndpoint(user, pass, *found.baseUrl, AccountSourceType::xtream));
}

QCoro::Task<Result<ProviderEndpoint>> ResolveEndpoint::execute(std::optional<ResolveEndpointParams> params)
{
    if (!params) co_return Result<ProviderEndpoint>::failure(messageKey(u"error_endpoint_invalid_url"));
    auto resolving = resolver_->resolveProviderEndpoint(params->url, params->username, params->password, params->requireActiveLine);
    co_return co_await std::move(resolving);
}

} // namespace tavelin

/*
 * Works out the addresses of the privacy policy and the terms and hands links to the desktop. A
 * text in the current configuration flags wins; otherwise a built-in path is appended to the
 * product site or, without one, to the service's base address.
 */
#include "app/settings/legal_links.h"

#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/config/product_site.h"
#include "app/kit/links/external_links.h"

namespace tavelin {
namespace {

QString legalPage(const QString& path)
{
    QString site = productSiteUrl();
    if (site.isEmpty()) {
        try {
            site = backendClientInstance()->config().baseUrl;
        } catch (const std::exception&) {
            // No service set up yet: the bare path, which no desktop opens.
        }
    }
    return site + path;
}

// Without a registered gate model the flags are an empty object, so both links fall back to their
// defaults.
json::object currentFlags()
{
    ServiceLocator& locator = ServiceLocator::instance();
    if (!locator.isRegistered<AppGateModel>()) return {};
    return locator.get<AppGateModel>()->state().envelope.flags();
}

} // namespace

QString readLegalUrl(const json::object& flags, const QString& key, const QString& defaultUrl)
{
    const json::value* value = flags.if_contains(toJsonString(key));
    // The type test must precede get_string(): a number or null under the key gives the default,
    // as a missing or empty text does.
    if (!value || !value->is_string() || value->get_string().empty()) return defaultUrl;
    return fromJsonString(value->get_string());
}

QString defaultPrivacyUrl()
{
    return legalPage(QStringLiteral("/legal/privacy-policy"));
}

QString defaultTermsUrl()
{
    return legalPage(QStringLiteral("/legal/terms"));
}

QString readPrivacyUrl()
{
    return readLegalUrl(currentFlags(), kPrivacyUrlKey, defaultPrivacyUrl());
}

QString readTermsUrl()
{
    return readLegalUrl(currentFlags(), kTermsUrlKey, defaultTermsUrl());
}

QCoro::Task<bool> openLegalLink(QString url)
{
    // A link of 2048 UTF-16 units still passes; at 2049 the result is false and the desktop is not
    // asked.
    if (url.size() > kMaxLegalUrlLength) co_return false;
    co_return co_await openExternalUrl(std::move(url));
}

} // namespace tavelin

#include "app/kit/telemetry/analytics_consent.h"

#include "app/core/secure_key_value_store.h"
#include "app/core/service_locator.h"

namespace tavelin {

QCoro::Task<bool> readAnalyticsConsent(SecureKeyValueStore& store)
{
    const std::optional<QString> stored = co_await store.read(kAnalyticsConsentKey);
    co_return !(stored && *stored == QStringLiteral("false"));
}

QCoro::Task<bool> readAnalyticsConsent()
{
    const auto store = ServiceLocator::instance().get<SecureKeyValueStore>();
    co_return co_await readAnalyticsConsent(*store);
}

QCoro::Task<> writeAnalyticsConsent(SecureKeyValueStore& store, bool consent)
{
    co_await store.write(kAnalyticsConsentKey, consent ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace tavelin

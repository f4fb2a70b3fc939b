#pragma once

#include <QCoroTask>
#include <QString>

namespace tavelin {

class SecureKeyValueStore;

// The secure-store key of the user's analytics and crash-report consent.
inline const QString kAnalyticsConsentKey = QStringLiteral("analytics_enabled");

// The stored consent: refused only when the key holds exactly "false"; a
// missing value or any other text is consent given. A failure of the store
// reaches the caller.
QCoro::Task<bool> readAnalyticsConsent(SecureKeyValueStore& store);
// The same, over the container's secure store.
QCoro::Task<bool> readAnalyticsConsent();

// Keeps the consent as "true" or "false". A failure of the store reaches the caller.
QCoro::Task<> writeAnalyticsConsent(SecureKeyValueStore& store, bool consent);

} // namespace tavelin

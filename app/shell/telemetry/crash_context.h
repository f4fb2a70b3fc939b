#pragma once

#include "app/core/result.h"
#include "app/sources/accounts/provider_account.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tavelin {

class CrashReporter;

// The selected provider account, as the account use cases answer it.
using SelectedAccountLookup = std::function<QCoro::Task<Result<std::optional<ProviderAccount>>>()>;

// What the crash context keys are made of at start-up.
struct CrashContext {
    QString appVersion;
    std::optional<int> appBuild;
    // The enabled feature flags as text, or "none".
    QString featureFlags = QStringLiteral("none");
    SelectedAccountLookup selectedAccount;
};

// The fixed name of the player's media engine in crash reports.
inline const QString kPlayerEngineName = QStringLiteral("libmpv");

// The selected account's source type name, or "none" without one (also when
// the lookup fails).
QCoro::Task<QString> currentSourceTypeLabel(SelectedAccountLookup selectedAccount);

// Sets "app_version", "app_build", "platform", "platform_key",
// "player_engine", "environment", "backend", "feature_flags" and
// "source_type", in that order.
QCoro::Task<> setCrashContextKeys(CrashReporter& reporter, CrashContext context);

} // namespace tavelin

/*
 * Describes the running program to the crash reporter as a set of custom keys, one of which is the
 * type of the selected account, found through an asynchronous lookup.
 */
#include "app/shell/telemetry/crash_context.h"

#include "app/core/crash_reporter.h"
#include "app/core/flavor_config.h"
#include "app/sources/accounts/account_source_type.h"

namespace tavelin {

QCoro::Task<QString> currentSourceTypeLabel(SelectedAccountLookup selectedAccount)
{
    // An empty function would throw when called, so it is answered here.
    if (!selectedAccount) {
        co_return QStringLiteral("none");
    }
    const Result<std::optional<ProviderAccount>> result = co_await selectedAccount();
    // A failed lookup and a successful one without an account both fall through to "none".
    if (result.isSuccess() && result.value()->has_value()) {
        co_return accountSourceTypeName(result.value()->value().endpoint().sourceType());
    }
    co_return QStringLiteral("none");
}

QCoro::Task<> setCrashContextKeys(CrashReporter& reporter, CrashContext context)
{
    reporter.setCustomKey(QStringLiteral("app_version"), context.appVersion);
    // An unknown build number is reported as 0.
    reporter.setCustomKey(QStringLiteral("app_build"), context.appBuild.value_or(0));
    reporter.setCustomKey(QStringLiteral("platform"), platformName(FlavorConfig::instance().platform()));
    reporter.setCustomKey(QStringLiteral("platform_key"), QStringLiteral("macos"));
    reporter.setCustomKey(QStringLiteral("player_engine"), kPlayerEngineName);
    reporter.setCustomKey(QStringLiteral("environment"), QStringLiteral("production"));
    reporter.setCustomKey(QStringLiteral("backend"), QStringLiteral("tavelin"));
    reporter.setCustomKey(QStringLiteral("feature_flags"), context.featureFlags);
    // Set last because it waits for the lookup; the other keys are in place by then. The reporter
    // is held by reference and must outlive this wait.
    reporter.setCustomKey(QStringLiteral("source_type"), co_await currentSourceTypeLabel(std::move(context.selectedAccount)));
}

} // namespace tavelin

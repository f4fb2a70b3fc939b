/*
 * Describes the running program to the crash reporter as custom keys; the source type comes last
 * because it alone has to be awaited, so the other keys are set even if that lookup fails.
 */
#include "app/kit/telemetry/crash_context.h"

#include "app/core/crash_reporter.h"
#include "app/core/flavor_config.h"

namespace tavelin {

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
    QString sourceType = QStringLiteral("none");
    // The test is needed because calling an empty std::function throws std::bad_function_call.
    if (context.sourceType) sourceType = co_await context.sourceType();
    reporter.setCustomKey(QStringLiteral("source_type"), sourceType);
}

} // namespace tavelin

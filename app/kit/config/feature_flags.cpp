/*
 * Turns the configuration's flag map into process-wide switches and carries their effect to
 * analytics and crash reporting. applyRemoteConfig() fills FeatureFlags first, because the
 * analytics switch and the crash summary are then read back from it. QML and C++ share the one
 * instance, and readFrom() emits changed() only when the stored map differs.
 */
#include "app/kit/config/feature_flags.h"

#include "app/core/app_logger.h"
#include "app/core/crash_reporter.h"
#include "app/core/detached_task.h"
#include "app/core/secure_key_value_store.h"
#include "app/core/service_locator.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/telemetry/analytics_consent.h"
#include "app/kit/telemetry/analytics_service.h"

#include <QJSEngine>

namespace tavelin {
namespace {

// The services come as shared pointers by value, since this runs detached and may outlast its
// caller.
QCoro::Task<> syncAnalyticsCollection(std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<SecureKeyValueStore> store, bool remoteSwitch)
{
    bool consent = true;
    try {
        consent = co_await readAnalyticsConsent(*store);
    } catch (...) {
        // Without a readable consent, nothing is collected.
        AppLogger().logError(QStringLiteral("Reading the analytics consent failed: ") + describeException(std::current_exception()),
            QStringLiteral("FeatureFlags"));
        consent = false;
    }
    co_await analytics->setAnalyticsCollectionEnabled(consent && remoteSwitch);
}

} // namespace

FeatureFlags& FeatureFlags::instance()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static FeatureFlags* flags = new FeatureFlags;
    return *flags;
}

const QStringList& FeatureFlags::keys()
{
    static const QStringList list = {QStringLiteral("remote_play_enabled"), QStringLiteral("stalker_mag_enabled"),
        QStringLiteral("analytics_enabled"), QStringLiteral("m3u_mode_enabled"), QStringLiteral("qr_scan_enabled"),
        QStringLiteral("tv_qr_login_enabled"), QStringLiteral("google_sign_in_enabled"), QStringLiteral("signup_enabled"),
        QStringLiteral("support_enabled")};
    return list;
}

bool FeatureFlags::flag(const char* key) const
{
    // Before the first readFrom() the map is empty and every switch reads as on. A misspelt key
    // reads as on too.
    return values_.value(QString::fromLatin1(key), true);
}

void FeatureFlags::readFrom(const json::object& flags)
{
    QHash<QString, bool> next;
    // The map is rebuilt in full, so a key dropped from the configuration returns to on instead of
    // keeping an old false.
    for (const QString& key : keys()) next.insert(key, readRemoteBool(flags, key));
    // The first call differs from the empty map even when all switches are on, so it does emit
    // changed().
    if (next == values_) return;
    values_ = std::move(next);
    Q_EMIT changed();
}

void FeatureFlags::reset()
{
    if (values_.isEmpty()) return;
    values_.clear();
    Q_EMIT changed();
}

FeatureFlags* FeatureFlags::create(QQmlEngine*, QJSEngine*)
{
    FeatureFlags* flags = &instance();
    // The QML engine would otherwise own the singleton it gets here and delete it, while C++ code
    // still refers to it.
    QJSEngine::setObjectOwnership(flags, QJSEngine::CppOwnership);
    return flags;
}

bool readRemoteBool(const json::object& flags, const QString& key, bool defaultValue)
{
    const json::value* value = flags.if_contains(toJsonString(key));
    // The kind is tested before get_bool() reads the value; a JSON null also gives the default.
    return value && value->is_bool() ? value->get_bool() : defaultValue;
}

QString featureFlagsSummary()
{
    const FeatureFlags& flags = FeatureFlags::instance();
    QStringList on;
    if (flags.m3uModeEnabled()) on.append(QStringLiteral("m3u_mode"));
    if (flags.stalkerMagEnabled()) on.append(QStringLiteral("stalker_mag"));
    if (flags.tvQrLoginEnabled()) on.append(QStringLiteral("tv_qr_login"));
    return on.isEmpty() ? QStringLiteral("none") : on.join(u',');
}

void applyRemoteConfig(const AppGateState& state)
{
    applyRemoteConfig(state, ServiceLocator::instance());
}

void applyRemoteConfig(const AppGateState& state, ServiceLocator& locator)
{
    FeatureFlags& flags = FeatureFlags::instance();
    flags.readFrom(state.envelope.flags());
    // Both are needed, as the remote switch counts only together with the stored consent. If
    // either is absent, the collection setting is left alone.
    if (locator.isRegistered<AnalyticsService>() && locator.isRegistered<SecureKeyValueStore>()) {
        startDetached(syncAnalyticsCollection(locator.get<AnalyticsService>(), locator.get<SecureKeyValueStore>(), flags.analyticsEnabled()));
    }
    if (locator.isRegistered<CrashReporter>()) {
        // Must follow readFrom(), or the summary would describe the previous configuration.
        locator.get<CrashReporter>()->setCustomKey(QStringLiteral("feature_flags"), featureFlagsSummary());
    }
}

} // namespace tavelin

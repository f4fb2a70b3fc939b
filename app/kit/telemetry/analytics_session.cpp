/*
 * Puts analytics together at start-up and announces the session. The id, consent and profile reads
 * are started together, then the sinks are built behind one composite, which is returned while the
 * announcement still runs detached. Failures around the profile are logged and start-up goes on,
 * whereas a failed id or consent read reaches the caller.
 */
#include "app/kit/telemetry/analytics_session.h"

#include "app/core/detached_task.h"
#include "app/core/errors.h"
#include "app/core/flavor_config.h"
#include "app/kit/telemetry/analytics_consent.h"
#include "app/kit/telemetry/analytics_identity_store.h"
#include "app/kit/telemetry/analytics_profile_store.h"
#include "app/kit/telemetry/local_analytics_sink.h"
#include "app/kit/telemetry/telemetry_analytics_sink.h"
#include "platform/telemetry/telemetry_runtime.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("AnalyticsSetup");

} // namespace

QCoro::Task<std::shared_ptr<CompositeAnalytics>> startAnalyticsSession(std::shared_ptr<AppLogger> logger,
    std::shared_ptr<AnalyticsIdentityStore> identity, std::shared_ptr<AnalyticsProfileStore> profiles,
    bool remoteAnalyticsEnabled, std::shared_ptr<Clock> clock)
{
    // Asked at once: the keychain answers one after the other without
    // waiting for this thread in between.
    auto gettingIdentity = identity->getOrCreate();
    auto readingConsent = readAnalyticsConsent();
    auto readingProfile = profiles->read();
    const QString anonymousId = co_await gettingIdentity;
    const bool consent = co_await readingConsent;
    const bool enabled = consent && remoteAnalyticsEnabled;

    std::optional<AnalyticsProfile> stored;
    try {
        stored = co_await readingProfile;
    } catch (...) {
        logger->logError(QStringLiteral("Reading analytics profile failed: ") + describeException(std::current_exception()), kTag);
    }
    // Also true when the read threw, because `stored` is then still empty.
    const bool firstRun = !stored;
    if (firstRun) {
        try {
            const AnalyticsProfile created = AnalyticsProfile::created(anonymousId, clock->now());
            co_await profiles->write(created);
        } catch (...) {
            logger->logError(QStringLiteral("Writing analytics profile failed: ") + describeException(std::current_exception()), kTag);
        }
    }
    // Read before this run's "app_open" is logged, so the announced number is one higher: 4 stored
    // opens are announced as 5, and a first run as 1.
    const std::int64_t previousOpenCount = stored ? stored->appOpenCount : 0;

    // No braced lists inside coroutines: g++ 12 mishandles their backing arrays.
    std::vector<std::shared_ptr<AnalyticsService>> sinks;
    sinks.push_back(std::make_shared<LocalAnalyticsSink>(profiles, logger, clock));
    // Without telemetry the session still starts, with the on-device sink alone.
    if (ensureTelemetry()) {
        if (const auto services = telemetryServices()) {
            sinks.push_back(std::make_shared<TelemetryAnalyticsSink>(services->analytics, logger));
        }
    }
    auto composite = std::make_shared<CompositeAnalytics>(std::move(sinks), enabled);
    // The constructor sets only the composite's own flag; this call hands the choice to the sinks.
    // It is awaited before the announcement starts, so no event of the session comes ahead of it.
    co_await composite->setAnalyticsCollectionEnabled(enabled);
    startDetached(announceAnalyticsSession(composite, logger, anonymousId, firstRun, previousOpenCount + 1));
    co_return composite;
}

// The shared pointers and the id are taken by value because the task runs on after
// startAnalyticsSession has returned and its locals are gone.
QCoro::Task<> announceAnalyticsSession(std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<AppLogger> logger,
    QString anonymousId, bool firstRun, std::int64_t openCount)
{
    // Every argument is a named value: g++ 12 releases temporaries of a
    // co_await expression twice.
    try {
        // First, so that the id precedes the properties and events it belongs to. With collection
        // off the composite passes this call on and drops the ones below.
        co_await analytics->setUserId(anonymousId);
        const QString platformKey = QString::fromLatin1("platform");
        const QString platformValue = QString::fromLatin1("desktop");
        co_await analytics->setUserProperty(platformKey, platformValue);
        const QString flavorKey = QString::fromLatin1("app_flavor");
        const QString title = FlavorConfig::instance().appTitle();
        co_await analytics->setUserProperty(flavorKey, title);
        const AnalyticsParams none;
        if (firstRun) {
            const QString firstOpen = QString::fromLatin1("app_first_open");
            co_await analytics->logEvent(firstOpen, none);
        }
        AnalyticsParams openParams;
        // qlonglong is one of the types lenientAnalyticsInt accepts, while std::int64_t may be
        // plain long on some platforms. applyAnalyticsEvent does not read this number; it adds 1
        // to its own count.
        openParams.insert(QString::fromLatin1("open_count"), QVariant::fromValue<qlonglong>(openCount));
        const QString open = QString::fromLatin1("app_open");
        co_await analytics->logEvent(open, openParams);
    } catch (...) {
        logger->logError(QStringLiteral("Announcing the analytics session failed: ") + describeException(std::current_exception()), kTag);
    }
}

} // namespace tavelin

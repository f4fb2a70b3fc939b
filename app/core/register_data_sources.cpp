/*
 * Registers the analytics and screen-time services as lazy singletons, so none is built until its
 * first lookup. Dependencies are looked up inside the factories, so they may be registered later
 * than this, but must be there before that first lookup.
 */
#include "app/core/service_registrations.h"

#include "app/core/analytics_identity_store.h"
#include "app/core/analytics_service.h"
#include "app/core/app_lifecycle_observer.h"
#include "app/core/analytics_profile_store.h"
#include "app/core/stored_record.h"
#include "app/core/service_locator.h"
#include "app/shell/screen_time_tracker.h"
#include "platform/securestore/secure_key_value_store.h"

namespace tavelin {

void registerDataSources(ServiceLocator& locator)
{
    locator.registerLazySingleton<AnalyticsIdentityStore>(
        [&locator] { return std::make_shared<AnalyticsIdentityStore>(locator.get<SecureKeyValueStore>()); });
    locator.registerLazySingleton<AnalyticsProfileStore>([&locator] { return std::make_shared<AnalyticsProfileStore>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<AppLifecycleObserver>([] { return std::make_shared<AppLifecycleObserver>(true); });
    // The tracker gets the container's single AppLifecycleObserver, the same instance that other
    // lookups return.
    locator.registerLazySingleton<ScreenTimeTracker>([&locator] {
        return std::make_shared<ScreenTimeTracker>(locator.get<AnalyticsService>(), locator.get<AppLifecycleObserver>());
    });

    // Record readers.
    registerRecordReader<AnalyticsProfile>(locator);
}

} // namespace tavelin

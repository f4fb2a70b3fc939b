#include "app/composition/service_registrations.h"

#include "app/composition/ordered_lookup.h"

#include "app/catalog/cache/catalog_box_store.h"
#include "app/catalog/lists/guest_user_lists.h"
#include "app/catalog/lists/user_list_sources.h"
#include "app/catalog/search/recent_searches.h"
#include "app/composition/catalog_cache_wipe.h"
#include "app/content/accounts/provider_account.h"
#include "app/content/records/cached_epg_data.h"
#include "app/core/app_logger.h"
#include "app/core/crash_reporter.h"
#include "app/core/secure_key_value_store.h"
#include "app/core/service_locator.h"
#include "app/helpdesk/tickets/backend_support_data_source.h"
#include "app/kit/backend/backend_access.h"
#include "app/kit/config/app_build_info.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/config/product_site.h"
#include "app/kit/config/remote_config_api.h"
#include "app/kit/config/remote_config_cache.h"
#include "app/kit/connectivity/connectivity_model.h"
#include "app/kit/connectivity/connectivity_monitor.h"
#include "app/kit/connectivity/reachability_probe.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/pages/screen_time_tracker.h"
#include "app/kit/telemetry/analytics_consent.h"
#include "app/kit/telemetry/analytics_consent_controller.h"
#include "app/kit/telemetry/analytics_identity_store.h"
#include "app/kit/telemetry/analytics_profile_store.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/player/remote/remote_play_api.h"
#include "app/users/tvlogin/tv_login_api.h"
#include "app/player/subtitles/online_subtitle_api.h"
#include "app/providers/accounts/backend_account_source.h"
#include "app/providers/accounts/secure_account_store.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/lineinfo/panel_notice_store.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "app/providers/xtream/xtream_client_cache.h"
#include "app/storage/secure_box_manager.h"
#include "app/storage/stored_record.h"
#include "app/users/device/device_id_provider.h"
#include "app/users/guest/secure_guest_profile_store.h"
#include "app/users/session/backend_auth_source.h"
#include "app/users/session/user_cache.h"
#include "platform/backend/backend_auth.h"
#include "platform/boxes/box_store.h"
#include "platform/imagecache/disk_artwork_cache.h"
#include "platform/securestore/qt_keychain_secure_store.h"
#include "platform/system/url_launcher.h"

namespace tavelin {
namespace {

// The product site's confirmation page, where a sign-up's mail leads; none
// when the build names no site (the service then uses its own).
QString signUpConfirmationUrl()
{
    const QString site = productSiteUrl();
    return site.isEmpty() ? QString() : site + QStringLiteral("/auth/confirm");
}

// What a start reads of the keychain before its first screen: the session,
// the runtime configuration's cache, the analytics
// identity and consent, the box key, the guest profile. Read ahead together
// (an item missing here is read on its own; one read here in vain costs one
// question to the keychain).
QStringList keychainItemsReadAtStart()
{
    return {BackendAuth::kSessionKey, kAnalyticsConsentKey, AnalyticsIdentityStore::kStorageKey, RemoteConfigCache::kEnvelopeKey,
        RemoteConfigCache::kFetchedAtKey, RemoteConfigCache::kSkippedBuildKey, RemoteConfigCache::kSeenAnnouncementKey,
        SecureBoxManager::kKeyItemName, SecureGuestProfileStore::kKey};
}

} // namespace

void registerDataSources(ServiceLocator& locator)
{
    locator.registerLazySingleton<BackendClient>([] { return backendClientInstance(); });
    locator.registerLazySingleton<SupportRemoteDataSource>(
        [&locator] { return std::make_shared<BackendSupportDataSource>(locator.get<BackendClient>()); });
    // The keychain store, with the program's one service name. Made at
    // start-up's first read, when it asks for start-up's items at once; the
    // last start-up step ends that.
    locator.registerLazySingleton<SecureKeyValueStore>([] {
        auto store = std::make_shared<QtKeychainSecureStore>();
        store->readAhead(keychainItemsReadAtStart());
        return store;
    });
    // The box key in the keychain and the boxes in the application data folder.
    SecureBoxManager::setSharedFactory([&locator] {
        return std::make_shared<SecureBoxManager>(locator.get<SecureKeyValueStore>(), std::make_shared<BoxStore>(SecureBoxManager::defaultFolder()));
    });
    // Online means a network link and a service that answers, probed at the
    // backend client's own address.
    locator.registerLazySingleton<ConnectivityMonitor>([&locator] {
        auto probe = std::make_shared<ReachabilityProbe>(ReachabilityProbe::targetsFor(locator.get<BackendClient>()->config().baseUrl));
        return std::make_shared<ConnectivityMonitor>(std::move(probe), std::make_shared<NetworkInformationLinkSource>());
    });
    locator.registerLazySingleton<ConnectivityModel>([&locator] { return makeInOrder<ConnectivityModel, ConnectivityMonitor, AppLifecycleObserver>(locator); });
    locator.registerLazySingleton<AnalyticsIdentityStore>(
        [&locator] { return std::make_shared<AnalyticsIdentityStore>(locator.get<SecureKeyValueStore>()); });
    locator.registerLazySingleton<AnalyticsProfileStore>([&locator] { return std::make_shared<AnalyticsProfileStore>(locator.get<AppLogger>()); });
    // One per consent switch, which owns and closes it. The switch of the
    // service's configuration is read each time consent is applied.
    locator.registerFactory<AnalyticsConsentController>([&locator] {
        auto store = locator.get<SecureKeyValueStore>();
        auto analytics = locator.get<AnalyticsService>();
        auto crashReporter = locator.get<CrashReporter>();
        return std::make_shared<AnalyticsConsentController>(
            analytics, crashReporter, store, locator.get<AppLogger>(), [] { return FeatureFlags::instance().analyticsEnabled(); });
    });
    locator.registerLazySingleton<XtreamClientProvider>(
        [&locator] { return std::make_shared<XtreamClientCache>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<SecureAccountStore>([] { return std::make_shared<SecureAccountStore>(); });
    locator.registerLazySingleton<BackendAccountSource>([] { return std::make_shared<BackendAccountSource>(); });
    locator.registerLazySingleton<SecureGuestProfileStore>(
        [&locator] { return std::make_shared<SecureGuestProfileStore>(locator.get<SecureKeyValueStore>()); });
    // The session: the auth service, the marker of a recent confirmation, the
    // browser sign-in, and the last known user.
    locator.registerLazySingleton<AuthRemoteSource>([&locator] {
        std::shared_ptr<BackendClient> client = locator.get<BackendClient>();
        std::shared_ptr<AppLogger> logger = locator.get<AppLogger>();
        auto marker = std::make_shared<VerifiedSessionMarker>(locator.get<SecureKeyValueStore>());
        auto browser = std::make_shared<BrowserSignIn>(client, locator.get<UrlLauncher>(), client->scheduler());
        return std::make_shared<BackendAuthSource>(client, logger, marker, browser, signUpConfirmationUrl());
    });
    locator.registerLazySingleton<UserCache>([&locator] { return std::make_shared<SecureUserCache>(locator.get<SecureKeyValueStore>()); });
    locator.registerLazySingleton<CatalogCacheWiper>([&locator] { return std::make_shared<CatalogCacheWipe>(locator.get<CatalogCache>()); });
    locator.registerLazySingleton<DeviceIdProvider>([&locator] { return std::make_shared<DeviceIdProvider>(locator.get<SecureKeyValueStore>()); });
    locator.registerLazySingleton<AppLifecycleObserver>([] { return std::make_shared<AppLifecycleObserver>(true); });
    locator.registerLazySingleton<ScreenTimeTracker>([&locator] { return makeInOrder<ScreenTimeTracker, AnalyticsService, AppLifecycleObserver>(locator); });
    // The catalogue boxes of every account (the guide entries too), over the
    // program's box opener.
    locator.registerLazySingleton<CatalogCache>([&locator] { return std::make_shared<CatalogBoxStore>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<PlaylistGuideService>([&locator] { return std::make_shared<PlaylistGuideService>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<StalkerPortalClient>([&locator] { return std::make_shared<StalkerPortalClient>(locator.get<AppLogger>()); });
    // The day each account's line notice was last shown, in the keychain.
    locator.registerLazySingleton<PanelNoticeStore>(
        [&locator] { return std::make_shared<SecurePanelNoticeStore>(locator.get<SecureKeyValueStore>()); });

    // The user lists: the signed-in user's tables on the service, and the
    // guest's lists in the guest profile.
    locator.registerLazySingleton<OnlineSubtitleApi>([&locator] { return std::make_shared<OnlineSubtitleApi>(locator.get<BackendClient>()); });
    locator.registerLazySingleton<FavoritesSource>([&locator] {
        auto [client, logger] = lookUpInOrder<BackendClient, AppLogger>(locator);
        return std::make_shared<StreamListTable<FavoriteItem>>(client, logger, QStringLiteral("favorites"));
    });
    locator.registerLazySingleton<WatchLaterSource>([&locator] {
        auto [client, logger] = lookUpInOrder<BackendClient, AppLogger>(locator);
        return std::make_shared<StreamListTable<WatchLaterItem>>(client, logger, QStringLiteral("watch_later"));
    });
    locator.registerLazySingleton<ContinueWatchingSource>(
        [&locator] { return makeInOrder<BackendContinueWatchingSource, BackendClient, AppLogger>(locator); });
    locator.registerLazySingleton<CategoryVisibilitySource>(
        [&locator] { return makeInOrder<BackendCategoryVisibilitySource, BackendClient, AppLogger>(locator); });
    locator.registerLazySingleton<GuestUserLists>([&locator] { return std::make_shared<GuestUserLists>(locator.get<SecureGuestProfileStore>()); });
    // The runtime configuration on the service and its keychain copy.
    locator.registerLazySingleton<RemoteConfigApi>([&locator] {
        return std::make_shared<RemoteConfigApi>(locator.get<BackendClient>(), [] { return BuildIdentity{appVersion(), appBuild()}; });
    });
    locator.registerLazySingleton<RemoteConfigCache>([&locator] { return std::make_shared<RemoteConfigCache>(locator.get<SecureKeyValueStore>()); });
    // Remote play names this installation by its device id.
    locator.registerLazySingleton<RemotePlayApi>([&locator] { return makeInOrder<RemotePlayApi, BackendClient, DeviceIdProvider>(locator); });
    // A TV's sign-in request, approved or refused by its code.
    locator.registerLazySingleton<TvLoginApi>([&locator] { return std::make_shared<BackendTvLoginApi>(locator.get<BackendClient>()); });

    // Typed record readers: each rebuilds its record from the decoded JSON object.
    // The one artwork cache of the process, behind every artwork view and the settings' size and clear.
    locator.registerLazySingleton<ArtworkImageCache>(
        [&locator] { return std::make_shared<DiskArtworkCache>(ArtworkCacheSettings{}, systemClock(), locator.get<AppLogger>()); });
    registerRecordReader<CachedMovie>(locator);
    registerRecordReader<CachedSeries>(locator);
    registerRecordReader<CachedLiveStream>(locator);
    registerRecordReader<CachedEpgData>(locator);
    registerRecordReader<CachedMediaCategory>(locator);
    registerRecordReader<CachedAccount>(locator);
    registerRecordReader<RecentSearches>(locator);
    registerRecordReader<AnalyticsProfile>(locator);
}

} // namespace tavelin

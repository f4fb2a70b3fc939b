/*
 * Holds the expected composition of the program as a table and compares the real container with
 * it. Each row carries a type, its lifetime, the lookups its factory makes and a type-erased
 * function that performs the lookup, so one loop can run over unrelated types. The tests check
 * that registrations match the rows, that registering builds nothing, that factories look up what
 * their rows say, that lifetimes hold, and that pages get their controllers from the container.
 * The ServiceLocator is process-wide, so the teardown empties it after each test.
 */
#include "app/composition/app_routes.h"
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/core/type_name.h"
#include "app/accounts/accounts_controller.h"
#include "app/accounts/accounts_screen.h"
#include "app/browse/categories/category_visibility_page_controller.h"
#include "app/browse/detail/content_details_controller.h"
#include "app/browse/detail/content_details_model.h"
#include "app/browse/favorites/favorites_page_controller.h"
#include "app/browse/home/active_account_holder.h"
#include "app/browse/home/home_content_model.h"
#include "app/browse/home/home_controller.h"
#include "app/browse/home/user_list_holders.h"
#include "app/browse/search/search_controller.h"
#include "app/catalog/artwork/artwork_cache_controller.h"
#include "app/catalog/cache/catalog_box_store.h"
#include "app/catalog/guide/now_next_controller.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/guest_user_lists.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/catalog/lists/user_list_repositories.h"
#include "app/catalog/lists/user_list_sources.h"
#include "app/catalog/lists/user_list_use_cases.h"
#include "app/catalog/loading/catalog_repository.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/catalog/migration/migrate_guest_data.h"
#include "app/catalog/search/recent_searches.h"
#include "app/catalog/search/recent_searches_use_cases.h"
#include "app/composition/account_cache_wipe.h"
#include "app/composition/catalog_cache_wipe.h"
#include "app/composition/service_registrations.h"
#include "app/composition/session_status.h"
#include "app/composition/user_sign_out.h"
#include "app/content/accounts/provider_account.h"
#include "app/content/records/cached_epg_data.h"
#include "app/core/app_logger.h"
#include "app/core/crash_reporter.h"
#include "app/core/detached_task.h"
#include "app/core/secure_key_value_store.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/kit/config/app_build_info.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/config/fetch_remote_config.h"
#include "app/kit/config/product_site.h"
#include "app/kit/config/remote_config_api.h"
#include "app/kit/config/remote_config_cache.h"
#include "app/kit/config/remote_config_repository.h"
#include "app/kit/connectivity/connectivity_model.h"
#include "app/kit/connectivity/connectivity_monitor.h"
#include "app/kit/connectivity/reachability_probe.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_marker_service.h"
#include "app/kit/pages/screen_time_tracker.h"
#include "app/kit/telemetry/analytics_consent_controller.h"
#include "app/kit/telemetry/analytics_identity_store.h"
#include "app/kit/telemetry/analytics_profile_store.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/kit/window/window_service.h"
#include "app/player/engine/media_player_factory.h"
#include "app/player/engine/player_controller.h"
#include "app/player/remote/remote_play_api.h"
#include "app/player/remote/remote_play_controller.h"
#include "app/player/remote/remote_play_receiver.h"
#include "app/player/remote/remote_play_repository.h"
#include "app/player/remote/remote_play_use_cases.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/player/subtitles/online_subtitle_api.h"
#include "app/player/subtitles/online_subtitle_repository.h"
#include "app/player/subtitles/online_subtitle_use_cases.h"
#include "app/player/subtitles/subtitle_controller.h"
#include "app/playerpage/menus/player_screen_menus.h"
#include "app/playerpage/player_screen_controller.h"
#include "app/providers/accounts/account_repository_impl.h"
#include "app/providers/accounts/account_use_cases.h"
#include "app/providers/accounts/backend_account_source.h"
#include "app/providers/accounts/secure_account_store.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/lineinfo/get_server_info.h"
#include "app/providers/lineinfo/panel_info_controller.h"
#include "app/providers/lineinfo/panel_notice_store.h"
#include "app/providers/resolution/provider_endpoint_resolver.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "app/providers/streams/stream_source_builder.h"
#include "app/providers/xtream/xtream_client_cache.h"
#include "app/root/app_root.h"
#include "app/root/initial_route.h"
#include "app/settings/desktop_settings_model.h"
#include "app/settings/tv/tv_settings_screen.h"
#include "app/signin/auth_controller.h"
#include "app/signin/login_screen_controller.h"
#include "app/signin/sign_up_screen_controller.h"
#include "app/storage/secure_box_manager.h"
#include "app/storage/stored_record.h"
#include "app/users/device/device_id_provider.h"
#include "app/users/guest/guest_session_repository.h"
#include "app/users/guest/guest_session_use_cases.h"
#include "app/users/guest/secure_guest_profile_store.h"
#include "app/users/session/auth_repository_impl.h"
#include "app/users/session/auth_use_cases.h"
#include "app/users/session/backend_auth_source.h"
#include "app/users/session/user_cache.h"
#include "platform/boxes/box_store.h"
#include "platform/imagecache/artwork_image_cache.h"
#include "platform/imagecache/disk_artwork_cache.h"
#include "platform/securestore/qt_keychain_secure_store.h"
#include "platform/system/key_value_preferences.h"
#include "platform/system/url_launcher.h"
#include "platform/system/window_manager.h"
#include "app/tvlogin/approve_tv_login_screen_controller.h"
#include "app/useraccount/change_password_screen.h"
#include "app/useraccount/delete_account_screen.h"
#include "app/useraccount/forgot_password_screen.h"
#include "app/player/native/picture_in_picture_controller.h"
#include "app/playerpage/mini/mini_player_service.h"
#include "app/helpdesk/create/create_support_ticket_screen.h"
#include "app/helpdesk/inbox/support_inbox.h"
#include "app/helpdesk/list/support_tickets_screen.h"
#include "app/helpdesk/thread/support_thread_screen.h"
#include "app/helpdesk/tickets/backend_support_data_source.h"
#include "app/helpdesk/tickets/support_repository.h"
#include "app/helpdesk/tickets/support_use_cases.h"
#include "app/tvlogin/tv_login_approval_controller.h"
#include "app/users/tvlogin/tv_login_api.h"
#include "app/users/tvlogin/tv_login_repository.h"
#include "platform/qr/camera_qr_scanner.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/end_running_requests.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using Kind = ServiceLocator::Kind;

// Turns a kind into words, so that a mismatch reads as "factory" against "lazy singleton" in the
// failure text and not as two numbers. The switch has no default, which lets a compiler warn when
// a kind is added without a name.
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::lazySingleton: return "lazy singleton";
    case Kind::factory: return "factory";
    case Kind::factoryWithParam: return "factory with a parameter";
    case Kind::singleton: return "ready instance";
    }
    // Reached only if the value is none of the four kinds above; a string must still come back, as
    // EXPECT_STREQ compares the result.
    return "?";
}

// One registration of the program: the type looked up, how long what it
// gives lives, and what its factory looks up itself, in that order.
struct Entry {
    // Used for messages and for the check against kNotInThisBuild; rows are matched with
    // registrations by type, not by name.
    QString name;
    std::type_index type;
    // The lifetime that configureServices gives the type, not that of anything compose() puts in
    // its place.
    Kind kind;
    // Direct lookups only, in the order the factory makes them and with repeats kept. What a
    // dependency looks up belongs in its own row: WindowService lists AppLogger and WindowManager,
    // and nothing about what those two need.
    std::vector<std::type_index> looksUp;
    // Returns shared_ptr<void> so that rows of different types share one signature. The pointer
    // still owns the object and destroys it as its real type.
    std::function<std::shared_ptr<void>(ServiceLocator&)> lookUp;
};

template <class... T>
std::vector<std::type_index> types()
{
    // The pack expands in the order written, which makes the order of the template arguments part
    // of the expectation.
    return {std::type_index(typeid(T))...};
}

template <class T>
Entry entry(Kind kind, std::vector<std::type_index> looksUp)
{
    // The lambda captures nothing; T is fixed at compile time, so each row gets a lookup of its
    // own. It calls get<T>() without an argument, which is why a type whose factory must be given
    // one needs another lookUp, as reader() sets.
    return {typeNameOf<T>(), typeid(T), kind, std::move(looksUp), [](ServiceLocator& locator) { return std::shared_ptr<void>(locator.get<T>()); }};
}
template <class T>
Entry lazy(std::vector<std::type_index> looksUp = {})
{
    // An empty list is an expectation too: it says that the factory looks up nothing, and a lookup
    // it makes all the same fails the order test.
    return entry<T>(Kind::lazySingleton, std::move(looksUp));
}
template <class T>
Entry factory(std::vector<std::type_index> looksUp = {})
{
    return entry<T>(Kind::factory, std::move(looksUp));
}
// The player controller: its one parameter, absent, means the libmpv engine.
template <class T>
Entry withParam(std::vector<std::type_index> looksUp = {})
{
    // Keeps the plain get<T>() of entry(), so the container is asked without an argument although
    // the registration takes one; the row covers that default path alone.
    return entry<T>(Kind::factoryWithParam, std::move(looksUp));
}
// A stored record's reader, given the JSON form of a record of that type.
template <class T>
Entry reader()
{
    // No lookups are expected: a reader makes its record from the JSON alone.
    Entry made = entry<T>(Kind::factoryWithParam, {});
    // The plain lookup is replaced because a reader needs a record to read. A default-made T is
    // turned into JSON and read back, so a type listed this way needs a default constructor and a
    // toJson() whose result its own reader accepts. An empty object would not do for all of them,
    // since CachedSeries refuses one.
    made.lookUp = [](ServiceLocator& locator) { return std::shared_ptr<void>(locator.get<T>(T().toJson())); };
    return made;
}

// Every registration of configureServices, step by step in its order.
const std::vector<Entry>& compositionTable()
{
    // Built once, on the first call, and shared by reference afterwards. A new registration needs
    // a row in its step, with the helper for its lifetime and its lookups in the order of the
    // factory's calls; swapping two of them fails the order test. Repeats stay:
    // LoginScreenController lists DialogService twice because two such lookups are expected. The
    // order of the rows matters where lists of built services are compared: AppLogger stands
    // before PlaylistGuideService, so it is expected first.
    static const std::vector<Entry> table = {
        // The core services
        lazy<PageMarkerService>(),
        lazy<AppLogger>(),
        lazy<WindowManager>(),
        lazy<WindowService>(types<AppLogger, WindowManager>()),
        lazy<UrlLauncher>(),
        lazy<DialogService>(),
        lazy<NavigationService>(types<AppLogger, AppLifecycleObserver>()),
        lazy<KeyValuePreferences>(),
        lazy<Translator>(types<KeyValuePreferences>()),
        lazy<QrScannerService>(),
        lazy<PictureInPictureService>(),
        // Stores, clients and data sources
        lazy<BackendClient>(),
        lazy<SupportRemoteDataSource>(types<BackendClient>()),
        lazy<SecureKeyValueStore>(),
        lazy<ConnectivityMonitor>(types<BackendClient>()),
        lazy<ConnectivityModel>(types<ConnectivityMonitor, AppLifecycleObserver>()),
        lazy<AnalyticsIdentityStore>(types<SecureKeyValueStore>()),
        lazy<AnalyticsProfileStore>(types<AppLogger>()),
        factory<AnalyticsConsentController>(types<SecureKeyValueStore, AnalyticsService, CrashReporter, AppLogger>()),
        lazy<XtreamClientProvider>(types<AppLogger>()),
        lazy<SecureAccountStore>(),
        lazy<BackendAccountSource>(),
        lazy<SecureGuestProfileStore>(types<SecureKeyValueStore>()),
        lazy<AuthRemoteSource>(types<BackendClient, AppLogger, SecureKeyValueStore, UrlLauncher>()),
        lazy<UserCache>(types<SecureKeyValueStore>()),
        lazy<CatalogCacheWiper>(types<CatalogCache>()),
        lazy<DeviceIdProvider>(types<SecureKeyValueStore>()),
        lazy<AppLifecycleObserver>(),
        lazy<ScreenTimeTracker>(types<AnalyticsService, AppLifecycleObserver>()),
        lazy<CatalogCache>(types<AppLogger>()),
        lazy<PlaylistGuideService>(types<AppLogger>()),
        lazy<StalkerPortalClient>(types<AppLogger>()),
        lazy<PanelNoticeStore>(types<SecureKeyValueStore>()),
        lazy<OnlineSubtitleApi>(types<BackendClient>()),
        lazy<FavoritesSource>(types<BackendClient, AppLogger>()),
        lazy<WatchLaterSource>(types<BackendClient, AppLogger>()),
        lazy<ContinueWatchingSource>(types<BackendClient, AppLogger>()),
        lazy<CategoryVisibilitySource>(types<BackendClient, AppLogger>()),
        lazy<GuestUserLists>(types<SecureGuestProfileStore>()),
        lazy<RemoteConfigApi>(types<BackendClient>()),
        lazy<RemoteConfigCache>(types<SecureKeyValueStore>()),
        lazy<RemotePlayApi>(types<BackendClient, DeviceIdProvider>()),
        lazy<TvLoginApi>(types<BackendClient>()),
        lazy<ArtworkImageCache>(types<AppLogger>()),
        reader<CachedMovie>(),
        reader<CachedSeries>(),
        reader<CachedLiveStream>(),
        reader<CachedEpgData>(),
        reader<CachedMediaCategory>(),
        reader<CachedAccount>(),
        reader<RecentSearches>(),
        reader<AnalyticsProfile>(),
        // Repositories
        lazy<GuestSessionRepository>(types<SecureGuestProfileStore>()),
        lazy<CatalogRepository>(types<XtreamClientProvider, CatalogCache, AppLogger, PlaylistGuideService, StalkerPortalClient, Translator>()),
        lazy<AccountRepository>(types<SecureAccountStore, BackendAccountSource, GuestSessionRepository>()),
        lazy<RemotePlayRepository>(types<RemotePlayApi, AppLogger>()),
        lazy<TvLoginRepository>(types<TvLoginApi, AppLogger>()),
        lazy<SupportRepository>(types<SupportRemoteDataSource, AppLogger>()),
        lazy<RemoteConfigRepository>(types<RemoteConfigApi, AppLogger, RemoteConfigCache>()),
        lazy<AuthRepository>(types<AuthRemoteSource, UserCache, AppLogger, SecureAccountStore, CatalogCacheWiper>()),
        lazy<ProviderEndpointResolver>(types<StalkerPortalClient, AppLogger>()),
        lazy<StreamSourceBuilder>(types<Translator, PlaylistGuideService, StalkerPortalClient, AppLogger>()),
        lazy<OnlineSubtitleRepository>(types<OnlineSubtitleApi, AppLogger>()),
        lazy<FavoritesRepository>(types<FavoritesSource, GuestSessionRepository, GuestUserLists, AppLogger>()),
        lazy<WatchLaterRepository>(types<WatchLaterSource, GuestSessionRepository, GuestUserLists, AppLogger>()),
        lazy<ContinueWatchingRepository>(types<ContinueWatchingSource, GuestSessionRepository, GuestUserLists, AppLogger>()),
        lazy<CategoryVisibilityRepository>(types<CategoryVisibilitySource, GuestSessionRepository, GuestUserLists, AppLogger>()),
        // Use cases
        lazy<LoadCatalogUseCase>(types<CatalogRepository, AppLogger>()),
        lazy<RefreshCatalogUseCase>(types<CatalogRepository, AppLogger>()),
        lazy<GetCachedCatalogUseCase>(types<CatalogRepository, AppLogger>()),
        lazy<GetCachedCategoriesUseCase>(types<CatalogRepository, AppLogger>()),
        lazy<GetServerInfo>(types<CatalogRepository, AppLogger>()),
        lazy<GetEpgUseCase>(types<CatalogRepository, AppLogger>()),
        lazy<GetMovieDetailsUseCase>(types<CatalogRepository, AppLogger>()),
        lazy<GetSeriesDetailsUseCase>(types<CatalogRepository, AppLogger>()),
        lazy<SearchOnlineSubtitles>(types<OnlineSubtitleRepository, AppLogger>()),
        lazy<DownloadOnlineSubtitle>(types<OnlineSubtitleRepository, AppLogger>()),
        lazy<ClearCatalogCacheUseCase>(types<CatalogRepository, AppLogger>()),
        lazy<GetAllAccounts>(types<AccountRepository, AppLogger>()),
        lazy<GetSelectedAccount>(types<AccountRepository, AppLogger>()),
        lazy<AddAccount>(types<AccountRepository, AppLogger>()),
        lazy<UpdateAccount>(types<AccountRepository, AppLogger>()),
        lazy<SelectAccount>(types<AccountRepository, AppLogger>()),
        lazy<DeleteAccount>(types<AccountRepository, AppLogger>()),
        lazy<ResetLocalAccounts>(types<AccountRepository, AppLogger>()),
        lazy<ResolveEndpoint>(types<ProviderEndpointResolver, AppLogger>()),
        lazy<GetStreamSource>(types<StreamSourceBuilder, AppLogger>()),
        lazy<StartGuestSession>(types<GuestSessionRepository, AppLogger>()),
        lazy<EndGuestSession>(types<GuestSessionRepository, AppLogger>()),
        lazy<DiscardGuestData>(types<GuestSessionRepository, AppLogger>()),
        lazy<HasGuestData>(types<GuestSessionRepository, AppLogger>()),
        lazy<IsGuestSession>(types<GuestSessionRepository, AppLogger>()),
        lazy<CheckAuthStatus>(types<AuthRepository, AppLogger>()),
        lazy<SignInWithEmail>(types<AuthRepository, AppLogger>()),
        lazy<SignUpWithEmail>(types<AuthRepository, AppLogger>()),
        lazy<SignInWithGoogle>(types<AuthRepository, AppLogger>()),
        lazy<SignInWithApple>(types<AuthRepository, AppLogger>()),
        lazy<SignOut>(types<AuthRepository, AppLogger>()),
        lazy<GetCurrentUser>(types<AuthRepository, AppLogger>()),
        lazy<UpdatePassword>(types<AuthRepository, AppLogger>()),
        lazy<SendPasswordResetCode>(types<AuthRepository, AppLogger>()),
        lazy<SendPasswordChangeCode>(types<AuthRepository, AppLogger>()),
        lazy<DeleteOwnAccount>(types<AuthRepository, AppLogger>()),
        lazy<RequestAccountDeletionCode>(types<AuthRepository, AppLogger>()),
        lazy<ResetPasswordWithCode>(types<AuthRepository, AppLogger>()),
        lazy<MigrateGuestData>(types<GuestSessionRepository, GuestUserLists, SecureGuestProfileStore, AccountRepository, FavoritesRepository, WatchLaterRepository, ContinueWatchingRepository, CategoryVisibilityRepository, AppLogger>()),
        lazy<LoadFavoritesUseCase>(types<FavoritesRepository, AppLogger>()),
        lazy<ToggleFavoriteUseCase>(types<FavoritesRepository, AppLogger>()),
        lazy<LoadWatchLaterUseCase>(types<WatchLaterRepository, AppLogger>()),
        lazy<ToggleWatchLaterUseCase>(types<WatchLaterRepository, AppLogger>()),
        lazy<LoadContinueWatchingUseCase>(types<ContinueWatchingRepository, AppLogger>()),
        lazy<SaveProgressUseCase>(types<ContinueWatchingRepository, AppLogger>()),
        lazy<RemoveProgressUseCase>(types<ContinueWatchingRepository, AppLogger>()),
        lazy<LoadCategoryVisibilityUseCase>(types<CategoryVisibilityRepository, AppLogger>()),
        lazy<SaveCategoryVisibilityUseCase>(types<CategoryVisibilityRepository, AppLogger>()),
        lazy<FetchRemoteConfig>(types<RemoteConfigRepository, AppLogger>()),
        lazy<ListPlaybackTargets>(types<RemotePlayRepository, AppLogger>()),
        lazy<SendRemotePlay>(types<RemotePlayRepository, AppLogger>()),
        lazy<ClaimRemotePlay>(types<RemotePlayRepository, AppLogger>()),
        lazy<AckRemotePlay>(types<RemotePlayRepository, AppLogger>()),
        lazy<OpenSupportTicket>(types<SupportRepository, AppLogger>()),
        lazy<LoadSupportTickets>(types<SupportRepository, AppLogger>()),
        lazy<LoadSupportTicket>(types<SupportRepository, AppLogger>()),
        lazy<SendSupportMessage>(types<SupportRepository, AppLogger>()),
        lazy<SetSupportTicketOpen>(types<SupportRepository, AppLogger>()),
        lazy<MarkSupportTicketRead>(types<SupportRepository, AppLogger>()),
        lazy<DeleteSupportTicket>(types<SupportRepository, AppLogger>()),
        lazy<WatchCommandStatus>(types<RemotePlayRepository>()),
        lazy<WatchPendingCommands>(types<RemotePlayRepository>()),
        lazy<WatchDeviceOnlineEvents>(types<RemotePlayRepository>()),
        // State holders and app-wide services
        factory<ArtworkCacheController>(types<ClearCatalogCacheUseCase, GetSelectedAccount, ArtworkImageCache, AppLogger>()),
        factory<AccountsController>(types<GetAllAccounts, AddAccount, DeleteAccount, SelectAccount, UpdateAccount, ClearCatalogCacheUseCase, GetServerInfo, ResolveEndpoint, AppLogger, AnalyticsService, CrashReporter, Translator>()),
        lazy<PanelInfoController>(types<GetServerInfo, PanelNoticeStore>()),
        lazy<SessionSignOut>(types<SignOut>()),
        factory<TvLoginApprovalController>(types<TvLoginRepository, AppLogger, AnalyticsService>()),
        lazy<SupportInbox>(types<LoadSupportTickets, BackendClient, AppLogger, AppLifecycleObserver>()),
        lazy<HomeSession>(types<GuestSessionRepository>()),
        factory<NowNextController>(types<GetEpgUseCase, GetSelectedAccount, AppLogger>()),
        factory<AuthController>(types<SignInWithEmail, SignUpWithEmail, SignInWithGoogle, SignInWithApple, SignOut, HasGuestData, EndGuestSession, MigrateGuestData, DiscardGuestData, AnalyticsService>()),
        lazy<PlayerSettingsStore>(types<AppLogger>()),
        lazy<TrackChoiceStore>(types<AppLogger>()),
        lazy<RecentSearchesStore>(types<AppLogger>()),
        lazy<RecentSearchesRepository>(types<RecentSearchesStore, AppLogger>()),
        lazy<GetRecentSearches>(types<RecentSearchesRepository, AppLogger>()),
        lazy<RecordRecentSearch>(types<RecentSearchesRepository, AppLogger>()),
        lazy<ClearRecentSearches>(types<RecentSearchesRepository, AppLogger>()),
        lazy<PlayerSettingsRepository>(types<PlayerSettingsStore, TrackChoiceStore, AppLogger>()),
        lazy<LoadPlayerSettings>(types<PlayerSettingsRepository, AppLogger>()),
        lazy<SavePlayerSettings>(types<PlayerSettingsRepository, AppLogger>()),
        lazy<LoadTrackChoice>(types<PlayerSettingsRepository, AppLogger>()),
        lazy<SaveTrackChoice>(types<PlayerSettingsRepository, AppLogger>()),
        lazy<PlayerSettingsController>(types<LoadPlayerSettings, SavePlayerSettings>()),
        reader<PlayerSettings>(),
        lazy<ThemePrefsStore>(types<AppLogger>()),
        lazy<ThemeVariantModel>(types<ThemePrefsStore>()),
        reader<ThemePrefs>(),
        reader<TrackChoice>(),
        lazy<AppGateModel>(types<FetchRemoteConfig, RemoteConfigRepository, RemoteConfigCache, AppLifecycleObserver>()),
        lazy<InitialRouteResolver>(types<AppGateModel, CheckAuthStatus, IsGuestSession, GetAllAccounts>()),
        lazy<AppTheme>(types<ThemeVariantModel>()),
        factory<FavoritesController>(types<LoadFavoritesUseCase, ToggleFavoriteUseCase, GetSelectedAccount, AppLogger, AnalyticsService>()),
        factory<WatchLaterController>(types<LoadWatchLaterUseCase, ToggleWatchLaterUseCase, GetSelectedAccount, AppLogger, AnalyticsService>()),
        lazy<ContinueWatchingController>(types<LoadContinueWatchingUseCase, SaveProgressUseCase, RemoveProgressUseCase, GetSelectedAccount, AppLogger>()),
        lazy<CategoryVisibilityController>(types<LoadCategoryVisibilityUseCase, SaveCategoryVisibilityUseCase, GetSelectedAccount, GetCachedCategoriesUseCase, AppLogger, AnalyticsService>()),
        withParam<PlayerController>(types<ContinueWatchingController, LoadTrackChoice, SaveTrackChoice, AppLogger, AnalyticsService, IsGuestSession, Translator, WindowService>()),
        factory<SubtitleController>(types<SearchOnlineSubtitles, DownloadOnlineSubtitle>()),
        factory<PictureInPictureController>(types<PictureInPictureService>()),
        lazy<MiniPlayerService>(types<NavigationService>()),
        lazy<ActiveAccountHolder>(),
        factory<HomeContentModel>(types<GetSelectedAccount, GetCachedCatalogUseCase, LoadCatalogUseCase, ResetLocalAccounts, ActiveAccountHolder, AppLogger, RefreshCatalogUseCase>()),
        factory<ContentDetailsModel>(),
        factory<RemotePlayController>(types<ListPlaybackTargets, SendRemotePlay, WatchCommandStatus, WatchDeviceOnlineEvents, AnalyticsService>()),
        lazy<RemotePlayExecutor>(types<NavigationService, GetAllAccounts, SelectAccount, GetSeriesDetailsUseCase, AppLogger>()),
        lazy<RemotePlayReceiver>(types<WatchPendingCommands, ClaimRemotePlay, AckRemotePlay, RemotePlayExecutor, BackendClient, AnalyticsService>()),
        // Screen controllers
        factory<AccountsScreen>(types<AccountsController, AppLogger, NavigationService, DialogService, PageMarkerService, PanelInfoController, Translator, SessionSignOut>()),
        factory<HomeController>(types<AppLogger, NavigationService, DialogService, PageMarkerService, HomeSession>()),
        factory<CategoryVisibilityPageController>(types<AppLogger, NavigationService, DialogService, PageMarkerService, CategoryVisibilityController>()),
        factory<ContentDetailsController>(types<AppLogger, NavigationService, DialogService, PageMarkerService, AnalyticsService>()),
        factory<FavoritesPageController>(types<AppLogger, NavigationService, DialogService, PageMarkerService>()),
        factory<SearchController>(types<AppLogger, NavigationService, DialogService, PageMarkerService, AnalyticsService, GetRecentSearches, RecordRecentSearch, ClearRecentSearches>()),
        factory<PlayerScreenController>(types<AppLogger, NavigationService, DialogService, PageMarkerService>()),
        factory<LoginScreenController>(types<AppLogger, NavigationService, DialogService, PageMarkerService, DialogService, AuthController, StartGuestSession>()),
        factory<SignUpScreenController>(types<AppLogger, NavigationService, DialogService, PageMarkerService, DialogService, AuthController>()),
        factory<ForgotPasswordScreen>(types<DialogService, NavigationService, AppLogger, AnalyticsService, SendPasswordResetCode, ResetPasswordWithCode>()),
        factory<ChangePasswordScreen>(types<AppLogger, NavigationService, DialogService, PageMarkerService, GetCurrentUser, SendPasswordChangeCode, UpdatePassword>()),
        factory<DeleteAccountScreen>(types<DialogService, NavigationService, AppLogger, GetCurrentUser, RequestAccountDeletionCode, DeleteOwnAccount, SignOut>()),
        factory<ApproveTvLoginScreenController>(types<DialogService, NavigationService, AppLogger, TvLoginApprovalController, QrScannerService, NavigationService>()),
        factory<TvSettingsScreen>(types<AppLogger, NavigationService, DialogService, PageMarkerService, PlayerSettingsController, Translator>()),
        factory<SupportTicketsScreen>(types<AppLogger, NavigationService, DialogService, PageMarkerService, SupportInbox, AppLogger, DeleteSupportTicket, SetSupportTicketOpen, LoadSupportTickets, Translator>()),
        factory<CreateSupportTicketScreen>(types<AppLogger, NavigationService, DialogService, PageMarkerService, AppLogger, OpenSupportTicket, Translator>()),
        factory<SupportThreadScreen>(types<AppLogger, NavigationService, DialogService, PageMarkerService, LoadSupportTicket, SendSupportMessage, SetSupportTicketOpen, MarkSupportTicketRead, SupportInbox, Translator, AppLogger>()),
    };
    return table;
}

// What the desktop build has no use for, and so does not register.
struct NotInThisBuild {
    // Compared with the names of the table, so it has to be spelled as typeNameOf writes a type.
    // With a string, no declaration of the class has to be visible here.
    const char* name;
    const char* reason;
};
// If one of these is registered one day, its line here has to go and a row in the table has to
// come; with either left undone, the first test below fails.
const NotInThisBuild kNotInThisBuild[] = {
    {"GoogleSignInClient", "the desktop signs in with Google through the system browser (made inside AuthRemoteSource), not a platform client"},
    {"TvLoginCodeController", "the sign-in page of a TV shows its code; the desktop approves codes and has no such page"},
};

// Registered by the start-up once crash reporting and analytics are up,
// after the five steps; what looks them up is built only after that.
const std::vector<std::type_index>& registeredLate()
{
    // Kept out of the table because configureServices must not register them, although rows such
    // as AnalyticsConsentController list them as lookups. The first test checks that they are
    // absent after configureServices, and compose() adds recording versions so that the rows which
    // need them can be built.
    static const std::vector<std::type_index> late = types<AnalyticsService, CrashReporter>();
    return late;
}

// Gives each test a local backend, a box environment and the map of names. Registering is left to
// the tests: those that check the bare composition call configureServices, while those that build
// every row or page call compose().
class CompositionTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installAsShared();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(standin.start());
        testing::defineTavelinService(standin);
        // Set before a test builds anything, so the composition works with a client configured for
        // the local backend.
        setBackendClientInstance(std::make_shared<BackendClient>(standin.config(), std::make_shared<InMemorySecureStore>()));
        // A type listed twice would simply overwrite its own name here; the first test is what
        // reports duplicates.
        for (const Entry& row : compositionTable()) names.insert(row.type, row.name);
        // These two have no row to take a name from but appear in the lookups of other rows, so
        // without an entry here messages would show their raw type names.
        names.insert(typeid(AnalyticsService), QStringLiteral("AnalyticsService"));
        names.insert(typeid(CrashReporter), QStringLiteral("CrashReporter"));
    }
    void TearDown() override
    {
        // The order matters: running requests are ended while the services are still registered,
        // then the container lets its services go, and the backend client is withdrawn last.
        testing::endRunningRequests();
        locator.reset();
        setBackendClientInstance(nullptr);
    }

    // The program's composition, with what start-up adds later, and a
    // keychain of the test's own in place of the system's.
    void compose()
    {
        // Starts from nothing, since a test may call this again and again, once per row.
        locator.reset();
        configureServices(locator);
        // Comes after configureServices because it takes over a type that the composition has just
        // registered. Nothing has been looked up yet, so no service can be holding the earlier
        // keychain.
        locator.registerSingleton<SecureKeyValueStore>(std::make_shared<InMemorySecureStore>());
        // Ready instances, so lookups of these two are answered without a factory and add no
        // deeper lookups of their own.
        locator.registerSingleton<AnalyticsService>(std::make_shared<testing::RecordingAnalytics>());
        locator.registerSingleton<CrashReporter>(std::make_shared<testing::RecordingCrashReporter>());
    }
    QString namesOf(const std::vector<std::type_index>& list) const
    {
        QStringList out;
        // A type without a known name falls back to the one the compiler gives it, which may be
        // mangled but still helps to tell types apart.
        for (const std::type_index& type : list) out << names.value(type, QString::fromLatin1(type.name()));
        // Order and repeats survive the joining, so comparing two texts checks them as well: the
        // two late types give "AnalyticsService, CrashReporter", and the other way round the text
        // differs.
        return out.join(QStringLiteral(", "));
    }

    testing::BoxTestEnvironment env;
    testing::BackendStandin standin;
    // One container for the whole process. Tests that call configureServices without a reset rely
    // on the teardown before them having emptied it.
    ServiceLocator& locator = ServiceLocator::instance();
    QHash<std::type_index, QString> names;
};

TEST_F(CompositionTableTest, EveryEntryIsRegisteredWithItsKindAndNothingElse)
{
    // Not compose(): that would put a ready instance over the keychain's registration, which its
    // row lists as a lazy singleton, and would add the two late types that have to be absent here.
    configureServices(locator);
    QSet<std::type_index> listed;
    // This loop goes from the table to the container and catches rows that are repeated, not
    // registered or of another kind. The loop after it goes the other way.
    for (const Entry& row : compositionTable()) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_FALSE(listed.contains(row.type)) << "listed twice";
        listed.insert(row.type);
        const std::optional<Kind> kind = locator.kindOf(row.type);
        // Fatal because the optional is dereferenced next; the test then stops at the first row
        // that is not registered.
        ASSERT_TRUE(kind.has_value()) << "not registered";
        EXPECT_STREQ(kindName(*kind), kindName(row.kind));
    }
    // A registration added to the program without a row fails here. The message uses the raw type
    // name because a type that has no row normally has no entry in names either.
    for (const std::type_index& type : locator.registeredTypes()) {
        EXPECT_TRUE(listed.contains(type)) << "registered but not in the table: " << type.name();
    }
    for (const std::type_index& type : registeredLate()) EXPECT_FALSE(locator.kindOf(type).has_value()) << names.value(type).toStdString();
    QSet<QString> registeredNames;
    // names knows the rows and the two late types, so a registered type outside both comes out as
    // an empty name here; the loop above has already reported it.
    for (const std::type_index& type : locator.registeredTypes()) registeredNames.insert(names.value(type));
    // Catches one of these being registered and given a row as well, which the checks above would
    // accept.
    for (const NotInThisBuild& absent : kNotInThisBuild) EXPECT_FALSE(registeredNames.contains(QLatin1String(absent.name))) << absent.reason;
}

// A registration builds nothing; the first lookup of the guide service
// builds it and, of everything else, only the logger it takes.
TEST_F(CompositionTableTest, NothingIsBuiltBeforeItsFirstLookup)
{
    configureServices(locator);
    // Asks the container which rows hold an instance without looking any of them up, since a
    // lookup would build the very thing being asked about. The result comes in table order,
    // whatever the order of building.
    const auto built = [&] {
        std::vector<std::type_index> out;
        for (const Entry& row : compositionTable()) {
            if (locator.holdsInstance(row.type)) out.push_back(row.type);
        }
        return out;
    };
    EXPECT_EQ(namesOf(built()).toStdString(), "");
    // The returned pointer is dropped at once; as a lazy singleton the service stays in the
    // container, and so does the logger its factory asked for.
    locator.get<PlaylistGuideService>();
    // The logger is written first because its row comes first in the table, not because of when it
    // was built.
    EXPECT_EQ(namesOf(built()).toStdString(), namesOf(types<AppLogger, PlaylistGuideService>()).toStdString());
}

// What each factory looks up, in order, the first time it runs, so its
// dependencies come into being in the order of the table.
TEST_F(CompositionTableTest, AFirstLookupLooksUpItsDependenciesInTheTablesOrder)
{
    for (const Entry& row : compositionTable()) {
        SCOPED_TRACE(row.name.toStdString());
        // A new composition per row, so the factory under test has not run before. In one shared
        // container the CatalogCacheWiper row would already have built CatalogCache, whose own row
        // would then record no lookup of AppLogger.
        compose();
        std::vector<std::type_index> direct;
        // Depth tells how far a lookup is nested in factories: the row's own lookup is 0, what its
        // factory asks for is 1, and what those factories ask for is deeper. For
        // RemoteConfigRepository, the lookups of RemoteConfigApi, AppLogger and RemoteConfigCache
        // are at 1, while BackendClient, wanted by RemoteConfigApi, is at 2 and left out.
        locator.setLookupObserver([&](std::type_index type, int depth) {
            // Lookups answered by an instance already held count too: the use cases of
            // AccountsController have built the logger before its factory asks for AppLogger, and
            // its row still lists it.
            if (depth == 1) direct.push_back(type);
        });
        // A factory that throws ends the test here, with the row's name in the trace, so its order
        // and the rows after it are not compared.
        ASSERT_NO_THROW(row.lookUp(locator));
        EXPECT_EQ(namesOf(direct).toStdString(), namesOf(row.looksUp).toStdString());
    }
}

TEST_F(CompositionTableTest, FactoriesGiveANewInstanceEachLookupAndSingletonsTheSameOne)
{
    // One container serves all rows here: it does not matter whether an earlier row has built a
    // service, since only two lookups of the same type are compared.
    compose();
    for (const Entry& row : compositionTable()) {
        SCOPED_TRACE(row.name.toStdString());
        // The first object is kept while the second is made, so a new one cannot land at the freed
        // address of the old one and pass for the same.
        const std::shared_ptr<void> first = row.lookUp(locator);
        const std::shared_ptr<void> second = row.lookUp(locator);
        ASSERT_NE(first, nullptr);
        // Goes by the kind in the row, not in the container: the keychain is a ready instance here
        // though its row says lazy singleton, and both kinds give the same object each time.
        if (row.kind == Kind::lazySingleton) {
            EXPECT_EQ(first, second);
        } else {
            // Covers plain factories and those with a parameter; readers get JSON of equal content
            // twice and must still make two records.
            EXPECT_NE(first, second);
        }
    }
}

// A page's controller comes from the container, a new one per page, so
// what the table says of the screen controllers is what the pages get.
TEST_F(CompositionTableTest, EveryPageTakesItsControllerFromTheContainer)
{
    compose();
    for (const RouteEntry& route : appRouteTable()) {
        // A route may come without a controller factory, and calling an empty std::function would
        // throw.
        if (!route.createController) continue;
        SCOPED_TRACE(route.name.toStdString());
        std::vector<std::type_index> lookups;
        locator.setLookupObserver([&](std::type_index type, int depth) {
            // Depth 0 is a lookup that the route's own factory makes; deeper ones come from the
            // factories inside the container.
            if (depth == 0) lookups.push_back(type);
        });
        const std::shared_ptr<ScreenController> controller = route.createController();
        // Taken off straight after the call, because it refers to lookups, which goes out of scope
        // at the end of this round.
        locator.setLookupObserver(nullptr);
        ASSERT_NE(controller, nullptr);
        // Fatal, since front() on an empty vector is undefined.
        ASSERT_FALSE(lookups.empty()) << "made past the container";
        // The page's own controller, or (the add-account page) the state
        // holder it is made over: a factory either way.
        const std::type_index first = lookups.front();
        // The kind rules out a shared controller: as a lazy singleton it would carry the state of
        // one visit into the next.
        EXPECT_EQ(locator.kindOf(first), Kind::factory) << namesOf({first}).toStdString();
    }
}

} // namespace
} // namespace tavelin

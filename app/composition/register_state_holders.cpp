/*
 * Registers the objects that hold state for the screens, with the small stores and use cases that
 * the recent searches and the player settings need. Lazy singletons carry state that outlives a
 * page, such as the progress list, the theme and the configuration gate; factories give each page
 * or owner an object of its own. The recipes run at lookup, so one may name a type registered
 * further down, as the home session does with AuthController. Most recipes collect their
 * dependencies in a fixed order before they build the object. The lambdas hold the locator by
 * reference, so it has to outlive them.
 */
#include "app/composition/service_registrations.h"

#include "app/composition/ordered_lookup.h"

#include "app/accounts/accounts_controller.h"
#include "app/browse/detail/content_details_model.h"
#include "app/browse/home/active_account_holder.h"
#include "app/browse/home/home_content_model.h"
#include "app/browse/home/home_controller.h"
#include "app/catalog/artwork/artwork_cache_controller.h"
#include "app/catalog/guide/now_next_controller.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/catalog/search/recent_searches_use_cases.h"
#include "app/composition/session_status.h"
#include "app/composition/user_sign_out.h"
#include "app/core/app_logger.h"
#include "app/core/crash_reporter.h"
#include "app/core/detached_task.h"
#include "app/core/service_locator.h"
#include "app/helpdesk/inbox/support_inbox.h"
#include "app/kit/backend/backend_access.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/config/fetch_remote_config.h"
#include "app/kit/config/remote_config_cache.h"
#include "app/kit/config/remote_config_repository.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/kit/window/window_service.h"
#include "app/player/engine/media_player_factory.h"
#include "app/player/engine/player_controller.h"
#include "app/player/native/picture_in_picture_controller.h"
#include "app/player/remote/remote_play_controller.h"
#include "app/player/remote/remote_play_receiver.h"
#include "app/tvlogin/tv_login_approval_controller.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/player/subtitles/subtitle_controller.h"
#include "app/playerpage/mini/mini_player_service.h"
#include "app/providers/accounts/account_use_cases.h"
#include "app/providers/lineinfo/panel_info_controller.h"
#include "app/providers/resolution/provider_endpoint_resolver.h"
#include "app/root/initial_route.h"
#include "app/settings/desktop_settings_model.h"
#include "app/signin/auth_controller.h"
#include "app/storage/stored_record.h"
#include "app/users/guest/guest_session_repository.h"
#include "app/users/guest/guest_session_use_cases.h"
#include "app/users/session/auth_use_cases.h"
#include "app/users/tvlogin/tv_login_repository.h"
#include "platform/backend/backend_client.h"
#include "platform/imagecache/artwork_image_cache.h"

namespace tavelin {
namespace {

// Holds the state holder until its sign-out has ended.
QCoro::Task<> signOutThrough(std::shared_ptr<AuthController> auth)
{
    // The parameter is taken by value so that the coroutine's own frame owns the controller; a
    // reference could dangle once the caller has returned at the first suspension. The order
    // matters too: close() comes only after the awaited sign-out has finished, so the controller
    // is never closed here while its sign-out is still running.
    auto signingOut = auth->signOut();
    co_await std::move(signingOut);
    auth->close();
}

} // namespace

// Call this before the first lookup of anything registered here; it builds none of these objects
// itself.
void registerStateHolders(ServiceLocator& locator)
{
    // One per cache row of the settings, which owns and closes it.
    locator.registerFactory<ArtworkCacheController>([&locator] {
        // Each lookup has its own statement because C++ leaves the order of a call's arguments
        // open, and a lookup can build a lazy singleton together with all it needs. Only one
        // lookup remains in the call below, so it runs last. Many recipes here follow this
        // pattern; folding the lookups into the call would make the creation order depend on the
        // compiler.
        auto clearCatalogCache = locator.get<ClearCatalogCacheUseCase>();
        auto getSelectedAccount = locator.get<GetSelectedAccount>();
        auto artwork = locator.get<ArtworkImageCache>();
        return std::make_shared<ArtworkCacheController>(artwork, clearCatalogCache, getSelectedAccount, locator.get<AppLogger>());
    });
    // One per accounts page: the page owns it and closes it.
    locator.registerFactory<AccountsController>([&locator] {
        auto getAll = locator.get<GetAllAccounts>();
        auto add = locator.get<AddAccount>();
        auto remove = locator.get<DeleteAccount>();
        auto select = locator.get<SelectAccount>();
        auto update = locator.get<UpdateAccount>();
        auto clearCache = locator.get<ClearCatalogCacheUseCase>();
        auto serverInfo = locator.get<GetServerInfo>();
        auto resolve = locator.get<ResolveEndpoint>();
        auto logger = locator.get<AppLogger>();
        auto analytics = locator.get<AnalyticsService>();
        auto crash = locator.get<CrashReporter>();
        // The arguments go by position: eight use cases first, then the logger, analytics, crash
        // reporter and translator.
        return std::make_shared<AccountsController>(
            getAll, add, remove, select, update, clearCache, serverInfo, resolve, logger, analytics, crash, locator.get<Translator>());
    });
    // The line status of every panel account for the whole run, for the
    // account cards and the home screen's daily notice.
    locator.registerLazySingleton<PanelInfoController>([&locator] {
        auto serverInfo = locator.get<GetServerInfo>();
        return std::make_shared<PanelInfoController>(serverInfo, locator.get<PanelNoticeStore>());
    });
    // The accounts page's sign-out: the session's own.
    locator.registerLazySingleton<SessionSignOut>([&locator] { return std::make_shared<UserSignOut>(locator.get<SignOut>()); });
    // What home's settings ask of the session: the guest test at once, and a
    // sign-out through a throw-away sign-in state holder that nobody waits
    // for; and the settings page itself, a floor above home.
    locator.registerLazySingleton<HomeSession>([&locator] {
        std::shared_ptr<GuestSessionRepository> guest = locator.get<GuestSessionRepository>();
        // Nothing is looked up until a sign-out is asked for. Each call then gets a new
        // AuthController from the factory, and the detached coroutine keeps it alive until the
        // sign-out ends, so home may be gone by then. Two calls run two separate controllers.
        const auto startSignOut = [&locator] {
            std::shared_ptr<AuthController> auth = locator.get<AuthController>();
            startDetached(signOutThrough(auth));
        };
        // The first two members are functions, asked at each use, so the guest test follows the
        // session; the two page URLs are computed once, here.
        return std::make_shared<HomeSession>(HomeSession{[guest] { return guest->isGuestSessionNow(); }, startSignOut, desktopSettingsTabUrl(), compactSettingsScreenUrl()});
    });
    // One per owner: the app root looks it up once and hands it to every screen.
    locator.registerFactory<NowNextController>([&locator] {
        std::shared_ptr<GetEpgUseCase> getEpg = locator.get<GetEpgUseCase>();
        std::shared_ptr<GetSelectedAccount> getSelectedAccount = locator.get<GetSelectedAccount>();
        // Each lookup would give a separate holder with its own state, so screens should take the
        // root's one, which rootUserLists hands out.
        return std::make_shared<NowNextController>(getEpg, getSelectedAccount, locator.get<AppLogger>());
    });
    // One per sign-in page, and a throw-away one for each sign-out.
    locator.registerFactory<AuthController>([&locator] {
        // Filled member by member, which fixes the lookup order and ties each use case to its name
        // instead of a position. A throw-away controller made for a sign-out also looks up all
        // nine.
        AuthController::UseCases useCases;
        useCases.signInWithEmail = locator.get<SignInWithEmail>();
        useCases.signUpWithEmail = locator.get<SignUpWithEmail>();
        useCases.signInWithGoogle = locator.get<SignInWithGoogle>();
        useCases.signInWithApple = locator.get<SignInWithApple>();
        useCases.signOut = locator.get<SignOut>();
        useCases.hasGuestData = locator.get<HasGuestData>();
        useCases.endGuestSession = locator.get<EndGuestSession>();
        useCases.migrateGuestData = locator.get<MigrateGuestData>();
        useCases.discardGuestData = locator.get<DiscardGuestData>();
        return std::make_shared<AuthController>(std::move(useCases), locator.get<AnalyticsService>());
    });
    // One per visit of the TV sign-in approval page.
    locator.registerFactory<TvLoginApprovalController>([&locator] {
        // The first type is the class to make; the others are its dependencies, in the order of
        // its constructor's parameters.
        return makeInOrder<TvLoginApprovalController, TvLoginRepository, AppLogger, AnalyticsService>(locator);
    });
    // The support inbox, one for the process: it hears the client's sign-ins
    // and sign-outs and the return to the foreground.
    locator.registerLazySingleton<SupportInbox>([&locator] {
        // The type list and the names on the left must stay in step, since the names are bound by
        // position.
        auto [tickets, client, logger, lifecycle] = lookUpInOrder<LoadSupportTickets, BackendClient, AppLogger, AppLifecycleObserver>(locator);
        BackendAuth* auth = &client->auth();
        // The init-capture gives the lambda its own shared pointer to the client; before C++20 a
        // structured binding cannot be captured by its plain name. The auth pointer beside it is a
        // raw one and keeps nothing alive, so this copy matters. The sign-in test is made at each
        // call.
        return std::make_shared<SupportInbox>(tickets, auth, [client = client] { return client->currentUser().has_value(); }, logger, lifecycle);
    });
    // Player settings, track choices and recent searches.
    locator.registerLazySingleton<PlayerSettingsStore>([&locator] { return std::make_shared<PlayerSettingsStore>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<TrackChoiceStore>([&locator] { return std::make_shared<TrackChoiceStore>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<RecentSearchesStore>([&locator] { return std::make_shared<RecentSearchesStore>(locator.get<AppLogger>()); });
    // One repository serves the three use cases below, so reading, recording and clearing searches
    // go through the same object and the same store.
    locator.registerLazySingleton<RecentSearchesRepository>([&locator] {
        auto store = locator.get<RecentSearchesStore>();
        return std::make_shared<RecentSearchesRepository>(store, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<GetRecentSearches>([&locator] {
        auto repository = locator.get<RecentSearchesRepository>();
        return std::make_shared<GetRecentSearches>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<RecordRecentSearch>([&locator] {
        auto repository = locator.get<RecentSearchesRepository>();
        return std::make_shared<RecordRecentSearch>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<ClearRecentSearches>([&locator] {
        auto repository = locator.get<RecentSearchesRepository>();
        return std::make_shared<ClearRecentSearches>(repository, locator.get<AppLogger>());
    });
    // Joins two stores, the general player settings and the track choices, behind one interface.
    // The four load and save use cases below share this single instance; only the class named in
    // this recipe would change if the settings were kept elsewhere.
    locator.registerLazySingleton<PlayerSettingsRepository>([&locator] {
        auto settings = locator.get<PlayerSettingsStore>();
        auto choices = locator.get<TrackChoiceStore>();
        return std::make_shared<LocalPlayerSettingsRepository>(settings, choices, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<LoadPlayerSettings>([&locator] {
        auto repository = locator.get<PlayerSettingsRepository>();
        return std::make_shared<LoadPlayerSettings>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<SavePlayerSettings>([&locator] {
        auto repository = locator.get<PlayerSettingsRepository>();
        return std::make_shared<SavePlayerSettings>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<LoadTrackChoice>([&locator] {
        auto repository = locator.get<PlayerSettingsRepository>();
        return std::make_shared<LoadTrackChoice>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<SaveTrackChoice>([&locator] {
        auto repository = locator.get<PlayerSettingsRepository>();
        return std::make_shared<SaveTrackChoice>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<PlayerSettingsController>([&locator] {
        auto load = locator.get<LoadPlayerSettings>();
        return std::make_shared<PlayerSettingsController>(load, locator.get<SavePlayerSettings>());
    });
    // The readers for PlayerSettings, ThemePrefs and TrackChoice are registered here, beside the
    // stores of those records, and not with the catalogue's readers.
    registerRecordReader<PlayerSettings>(locator);
    // The theme.
    locator.registerLazySingleton<ThemePrefsStore>([&locator] { return std::make_shared<ThemePrefsStore>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<ThemeVariantModel>([&locator] { return std::make_shared<ThemeVariantModel>(locator.get<ThemePrefsStore>()); });
    registerRecordReader<ThemePrefs>(locator);
    registerRecordReader<TrackChoice>(locator);
    // The runtime configuration for the whole process; start-up starts it.
    locator.registerLazySingleton<AppGateModel>([&locator] {
        // The three locals are moved into the constructor, which takes them only after the
        // lifecycle lookup in the same call has run. They are empty afterwards, so later code in
        // this recipe must not use them.
        auto fetch = locator.get<FetchRemoteConfig>();
        auto repository = locator.get<RemoteConfigRepository>();
        auto cache = locator.get<RemoteConfigCache>();
        return std::make_shared<AppGateModel>(std::move(fetch), std::move(repository), std::move(cache), locator.get<AppLifecycleObserver>());
    });
    // The first screen (at start, and when the gate lets the user in).
    locator.registerLazySingleton<InitialRouteResolver>([&locator] {
        // The gate is the process-wide AppGateModel, so the first route is judged on the same
        // configuration state as the rest of the app.
        auto gate = locator.get<AppGateModel>();
        // Made in place and not registered, so only the resolver holds this session status.
        auto session = makeInOrder<UserSessionStatus, CheckAuthStatus, IsGuestSession>(locator);
        std::shared_ptr<GetAllAccounts> accounts = locator.get<GetAllAccounts>();
        // The accounts are read anew at each call. That is needed because the resolver is a
        // singleton used more than once: an account added after start must count when the gate
        // later lets the user in.
        return std::make_shared<InitialRouteResolver>(std::move(gate), std::move(session), [accounts] { return accounts->call(); });
    });
    // The theme as the QML engine reads it, over the variant model.
    locator.registerLazySingleton<AppTheme>([&locator] { return std::make_shared<AppTheme>(locator.get<ThemeVariantModel>()); });
    // The user-list holders. The app root keeps one favourites and one
    // watch-later holder for the run; the other two are the container's.
    locator.registerFactory<FavoritesController>([&locator] {
        // As a factory, a second lookup would give a second list that knows nothing of toggles
        // made in the first. Code that wants the shown favourites must use the app root's holder;
        // the same goes for the watch-later list below.
        auto load = locator.get<LoadFavoritesUseCase>();
        auto toggle = locator.get<ToggleFavoriteUseCase>();
        auto selected = locator.get<GetSelectedAccount>();
        auto logger = locator.get<AppLogger>();
        return std::make_shared<FavoritesController>(load, toggle, selected, logger, locator.get<AnalyticsService>());
    });
    locator.registerFactory<WatchLaterController>([&locator] {
        auto load = locator.get<LoadWatchLaterUseCase>();
        auto toggle = locator.get<ToggleWatchLaterUseCase>();
        auto selected = locator.get<GetSelectedAccount>();
        auto logger = locator.get<AppLogger>();
        return std::make_shared<WatchLaterController>(load, toggle, selected, logger, locator.get<AnalyticsService>());
    });
    // A singleton because two sides meet in it: each player controller receives this same object,
    // as the app root's lists do, so progress saved from the player lands in the list the screens
    // show.
    locator.registerLazySingleton<ContinueWatchingController>([&locator] {
        auto load = locator.get<LoadContinueWatchingUseCase>();
        auto save = locator.get<SaveProgressUseCase>();
        auto remove = locator.get<RemoveProgressUseCase>();
        auto selected = locator.get<GetSelectedAccount>();
        return std::make_shared<ContinueWatchingController>(load, save, remove, selected, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<CategoryVisibilityController>([&locator] {
        auto load = locator.get<LoadCategoryVisibilityUseCase>();
        auto save = locator.get<SaveCategoryVisibilityUseCase>();
        auto selected = locator.get<GetSelectedAccount>();
        auto cached = locator.get<GetCachedCategoriesUseCase>();
        auto logger = locator.get<AppLogger>();
        return std::make_shared<CategoryVisibilityController>(load, save, selected, cached, logger, locator.get<AnalyticsService>());
    });
    // One player controller per player page; the parameter picks the TV
    // flavour's native player, which the desktop build never asks for.
    locator.registerFactoryWithParam<PlayerController, bool>(
        [&locator](bool useNativePlayer) {
            // The engine is created before the other dependencies are looked up, and once per
            // controller, so each player page has its own. It is moved into the dependencies and
            // belongs to that controller from then on.
            auto engine = createMediaPlayer(useNativePlayer);
            PlayerControllerDependencies dependencies;
            dependencies.engine = std::move(engine);
            dependencies.continueWatching = locator.get<ContinueWatchingController>();
            dependencies.loadTrackChoice = locator.get<LoadTrackChoice>();
            dependencies.saveTrackChoice = locator.get<SaveTrackChoice>();
            dependencies.logger = locator.get<AppLogger>();
            dependencies.analytics = locator.get<AnalyticsService>();
            // Passed as a use case and not as a result, so the controller can ask whether this is
            // a guest session when it needs to know.
            dependencies.isGuestSession = locator.get<IsGuestSession>();
            dependencies.translator = locator.get<Translator>();
            dependencies.windowService = locator.get<WindowService>();
            // Clock and scheduler are passed in like the other dependencies, so the controller can
            // be run with different ones.
            dependencies.clock = systemClock();
            dependencies.scheduler = systemScheduler();
            return std::make_shared<PlayerController>(std::move(dependencies));
        },
        false);
    // One subtitle controller per player page, closed with it.
    locator.registerFactory<SubtitleController>(
        [&locator] { return makeInOrder<SubtitleController, SearchOnlineSubtitles, DownloadOnlineSubtitle>(locator); });
    // One picture-in-picture controller per player screen, and the mini
    // player, which stays empty on the desktop: only the TV flavour minimises.
    locator.registerFactory<PictureInPictureController>(
        [&locator] { return std::make_shared<PictureInPictureController>(locator.get<PictureInPictureService>()); });
    locator.registerLazySingleton<MiniPlayerService>([&locator] { return std::make_shared<MiniPlayerService>(locator.get<NavigationService>()); });
    // The home content: one per home route, over the account shown last.
    locator.registerLazySingleton<ActiveAccountHolder>([] { return std::make_shared<ActiveAccountHolder>(); });
    locator.registerFactory<HomeContentModel>([&locator] {
        auto selected = locator.get<GetSelectedAccount>();
        auto cached = locator.get<GetCachedCatalogUseCase>();
        auto load = locator.get<LoadCatalogUseCase>();
        auto reset = locator.get<ResetLocalAccounts>();
        // The model is new for each home route but this holder is a singleton, so the account
        // shown last survives when home is left and opened again.
        auto active = locator.get<ActiveAccountHolder>();
        auto logger = locator.get<AppLogger>();
        return std::make_shared<HomeContentModel>(selected, cached, load, reset, active, logger, locator.get<RefreshCatalogUseCase>());
    });
    locator.registerFactory<ContentDetailsModel>([] { return std::make_shared<ContentDetailsModel>(); });
    // Remote play: a sending controller per button or player screen; the
    // receiver, which the app root creates and never starts on the desktop.
    locator.registerFactory<RemotePlayController>([&locator] {
        // The members are set by name, so the order of these lines fixes only the order of the
        // lookups.
        RemotePlayController::Dependencies dependencies;
        dependencies.listTargets = locator.get<ListPlaybackTargets>();
        dependencies.send = locator.get<SendRemotePlay>();
        dependencies.watchCommandStatus = locator.get<WatchCommandStatus>();
        dependencies.watchOnlineEvents = locator.get<WatchDeviceOnlineEvents>();
        dependencies.analytics = locator.get<AnalyticsService>();
        return std::make_shared<RemotePlayController>(std::move(dependencies));
    });
    locator.registerLazySingleton<RemotePlayExecutor>([&locator] {
        auto navigation = locator.get<NavigationService>();
        auto accounts = locator.get<GetAllAccounts>();
        auto select = locator.get<SelectAccount>();
        auto seriesDetails = locator.get<GetSeriesDetailsUseCase>();
        // The executor receives SelectAccount along with the navigation service, so carrying out a
        // command can change the selected account as well as the page.
        return std::make_shared<RemotePlayExecutor>(navigation, accounts, select, seriesDetails, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<RemotePlayReceiver>([&locator] {
        RemotePlayReceiver::Dependencies dependencies;
        dependencies.watchPending = locator.get<WatchPendingCommands>();
        dependencies.claim = locator.get<ClaimRemotePlay>();
        dependencies.ack = locator.get<AckRemotePlay>();
        // Looking up the receiver also builds the executor and all it needs, even where the
        // receiver is never started.
        dependencies.executor = locator.get<RemotePlayExecutor>();
        dependencies.client = locator.get<BackendClient>();
        // Asked at each call, since the receiver lives for the whole run while users sign in and
        // out.
        dependencies.isUserSignedIn = [] { return currentUserId().has_value(); };
        dependencies.analytics = locator.get<AnalyticsService>();
        return std::make_shared<RemotePlayReceiver>(std::move(dependencies));
    });
}

} // namespace tavelin

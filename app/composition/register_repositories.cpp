/*
 * Registers the repositories as lazy singletons over the stores, caches, service tables and
 * provider clients that do the real reading and writing. Each registration only stores a recipe;
 * its lookups run when something first asks for the object, so a source has to be registered by
 * then, not before this function. The same source object can sit under several repositories, as
 * the portal client does, and they then share its state. What can change during a run, such as the
 * signed-in user, is passed as a function and read at call time.
 */
#include "app/composition/service_registrations.h"

#include "app/catalog/lists/user_list_repositories.h"
#include "app/catalog/loading/catalog_repository.h"
#include "app/composition/account_cache_wipe.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/kit/config/remote_config_repository.h"
#include "app/kit/localization/translator.h"
#include "app/player/remote/remote_play_repository.h"
#include "app/users/tvlogin/tv_login_api.h"
#include "app/users/tvlogin/tv_login_repository.h"
#include "app/player/subtitles/online_subtitle_repository.h"
#include "app/providers/accounts/account_repository_impl.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/resolution/provider_endpoint_resolver.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "app/providers/streams/stream_source_builder.h"
#include "app/providers/xtream/xtream_client_cache.h"
#include "app/users/guest/guest_session_repository.h"
#include "app/users/session/auth_repository_impl.h"

namespace tavelin {

void registerRepositories(ServiceLocator& locator)
{
    // Both read the signed-in user of the backend client, which start-up
    // creates before anything looks these up.
    locator.registerLazySingleton<GuestSessionRepository>([&locator] {
        // A function rather than a value, so the user id is asked for at each call and a sign-in
        // or sign-out after this object was made is noticed.
        return std::make_shared<GuestSessionRepositoryImpl>(locator.get<SecureGuestProfileStore>(), [] { return currentUserId().has_value(); });
    });
    // Section time-outs of 60 s and detail time-outs of 20 s are the defaults.
    // A playlist load starts the account's XMLTV guide (a forced one marks it
    // stale inside the guide service), and clearing an account makes the
    // guide service forget it.
    locator.registerLazySingleton<CatalogRepository>([&locator] {
        std::shared_ptr<XtreamClientProvider> clients = locator.get<XtreamClientProvider>();
        std::shared_ptr<CatalogCache> cache = locator.get<CatalogCache>();
        std::shared_ptr<AppLogger> logger = locator.get<AppLogger>();
        std::shared_ptr<PlaylistGuideService> guides = locator.get<PlaylistGuideService>();
        std::shared_ptr<StalkerPortalClient> portals = locator.get<StalkerPortalClient>();
        std::shared_ptr<Translator> translator = locator.get<Translator>();
        CatalogRepository::Options options;
        // The translator answers an unknown key with the key itself, so equality means there is no
        // text. With the fallback "Other", the key "a.b" coming back as "a.b" gives "Other", while
        // "Films" coming back gives "Films". A translation spelled exactly like its key also
        // counts as missing.
        options.translateOr = [translator](const QString& key, const QString& fallback) {
            const QString text = translator->t(key);
            return text == key ? fallback : text;
        };
        // Both hooks hold the guide service by shared pointer, so they stay valid wherever the
        // options end up. It is the same object that is passed to the repository directly below.
        options.guide.ensureGuide = [guides](QString accountKey) { return guides->ensureGuide(std::move(accountKey)); };
        options.guide.forget = [guides](const QString& accountKey) { guides->forget(accountKey); };
        return std::make_shared<CatalogRepository>(clients, cache, logger, guides, portals, std::move(options));
    });
    locator.registerLazySingleton<AccountRepository>([&locator] {
        // These three lookups share one argument list, and C++ leaves their order open; none may
        // rely on another having run first. The user id is again a function, so the repository
        // follows the current user and not the one at creation.
        return std::make_shared<AccountRepositoryImpl>(locator.get<SecureAccountStore>(), locator.get<BackendAccountSource>(),
            locator.get<GuestSessionRepository>(), [] { return currentUserId(); });
    });
    locator.registerLazySingleton<RemotePlayRepository>(
        [&locator] { return std::make_shared<BackendRemotePlayRepository>(locator.get<RemotePlayApi>(), locator.get<AppLogger>()); });
    locator.registerLazySingleton<TvLoginRepository>(
        [&locator] { return std::make_shared<TvLoginRepositoryImpl>(locator.get<TvLoginApi>(), locator.get<AppLogger>()); });
    locator.registerLazySingleton<RemoteConfigRepository>([&locator] {
        auto api = locator.get<RemoteConfigApi>();
        auto logger = locator.get<AppLogger>();
        // std::move is only a cast here; the pointers are taken inside the constructor, after the
        // cache lookup has run.
        return std::make_shared<RemoteConfigRepository>(std::move(api), std::move(logger), locator.get<RemoteConfigCache>());
    });
    // The session, over the auth service and the local traces it wipes.
    locator.registerLazySingleton<AuthRepository>([&locator] {
        auto remote = locator.get<AuthRemoteSource>();
        auto userCache = locator.get<UserCache>();
        auto logger = locator.get<AppLogger>();
        // Not registered, so this wiper belongs to the session alone. It works on the same account
        // store object that AccountRepository uses, just as the catalogue wiper works on the
        // catalogue repository's own cache.
        auto accounts = std::make_shared<AccountCacheWipe>(locator.get<SecureAccountStore>());
        return std::make_shared<AuthRepositoryImpl>(remote, userCache, logger, accounts, [] { return currentUserId(); },
            locator.get<CatalogCacheWiper>());
    });
    // Endpoint resolution and stream sources reach the providers; the probe
    // has an HTTP client of its own.
    locator.registerLazySingleton<ProviderEndpointResolver>([&locator] {
        std::shared_ptr<StalkerPortalClient> portals = locator.get<StalkerPortalClient>();
        // The resolver sees the portal client only through this function, which keeps the client
        // alive and hands back whatever discoverEndpoint returns.
        PortalEndpointDiscovery discover = [portals](QString mac, QString portalUrl) { return portals->discoverEndpoint(mac, portalUrl); };
        return std::make_shared<ProviderEndpointResolver>(std::make_shared<EndpointProbe>(), std::move(discover), locator.get<AppLogger>());
    });
    locator.registerLazySingleton<StreamSourceBuilder>([&locator] {
        std::shared_ptr<Translator> translator = locator.get<Translator>();
        // The label for streams without a category is asked of the translator at each call, not
        // fixed when the builder is made.
        return std::make_shared<StreamSourceBuilder>(locator.get<PlaylistGuideService>(), locator.get<StalkerPortalClient>(),
            [translator] { return uncategorizedLabel(*translator); }, locator.get<AppLogger>());
    });
    // The user lists; each decides per call between the guest profile and the service.
    // Downloaded subtitles are kept in memory for the run, never on disk.
    locator.registerLazySingleton<OnlineSubtitleRepository>(
        [&locator] { return std::make_shared<OnlineSubtitleRepository>(locator.get<OnlineSubtitleApi>(), locator.get<AppLogger>()); });
    // This and the three list repositories below have one shape: the table on the service, the
    // guest session, the guest lists, the logger. All four get the same guest session and guest
    // lists objects, so they agree on who is a guest.
    locator.registerLazySingleton<FavoritesRepository>([&locator] {
        auto source = locator.get<FavoritesSource>();
        auto guest = locator.get<GuestSessionRepository>();
        return std::make_shared<FavoritesRepository>(source, guest, locator.get<GuestUserLists>(), locator.get<AppLogger>());
    });
    locator.registerLazySingleton<WatchLaterRepository>([&locator] {
        auto source = locator.get<WatchLaterSource>();
        auto guest = locator.get<GuestSessionRepository>();
        return std::make_shared<WatchLaterRepository>(source, guest, locator.get<GuestUserLists>(), locator.get<AppLogger>());
    });
    locator.registerLazySingleton<ContinueWatchingRepository>([&locator] {
        auto source = locator.get<ContinueWatchingSource>();
        auto guest = locator.get<GuestSessionRepository>();
        return std::make_shared<ContinueWatchingRepository>(source, guest, locator.get<GuestUserLists>(), locator.get<AppLogger>());
    });
    locator.registerLazySingleton<CategoryVisibilityRepository>([&locator] {
        auto source = locator.get<CategoryVisibilitySource>();
        auto guest = locator.get<GuestSessionRepository>();
        return std::make_shared<CategoryVisibilityRepository>(source, guest, locator.get<GuestUserLists>(), locator.get<AppLogger>());
    });
}

} // namespace tavelin

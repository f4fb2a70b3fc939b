#include "app/composition/service_registrations.h"

#include "app/catalog/guide/playlist_guide_service.h"
#include "app/catalog/loading/catalog_repository.h"
#include "app/core/service_locator.h"
#include "app/shell/backend/backend_access.h"
#include "app/shell/localization/translator.h"
#include "app/sources/accounts/account_repository_impl.h"
#include "app/sources/resolution/provider_endpoint_resolver.h"
#include "app/sources/stalker/stalker_portal_client.h"
#include "app/sources/streams/stream_source_builder.h"
#include "app/users/guest/guest_session_repository.h"

namespace tavelin {

void registerRepositories(ServiceLocator& locator)
{
    // Both read the signed-in user of the backend client, which start-up
    // creates before anything looks these up.
    locator.registerLazySingleton<GuestSessionRepository>([&locator] {
        return std::make_shared<GuestSessionRepositoryImpl>(locator.get<SecureGuestProfileStore>(), [] { return currentUserId().has_value(); });
    });
    // Section time-outs of 60 s and detail time-outs of 20 s are the defaults.
    locator.registerLazySingleton<CatalogRepository>([&locator] {
        std::shared_ptr<Translator> translator = locator.get<Translator>();
        CatalogRepository::Options options;
        options.translateOr = [translator](const QString& key, const QString& fallback) {
            const QString text = translator->t(key);
            return text == key ? fallback : text;
        };
        return std::make_shared<CatalogRepository>(locator.get<XtreamClientProvider>(), locator.get<CatalogCache>(), locator.get<AppLogger>(),
            locator.get<PlaylistGuideService>(), locator.get<StalkerPortalClient>(), std::move(options));
    });
    locator.registerLazySingleton<AccountRepository>([&locator] {
        return std::make_shared<AccountRepositoryImpl>(locator.get<SecureAccountStore>(), locator.get<BackendAccountSource>(),
            locator.get<GuestSessionRepository>(), [] { return currentUserId(); });
    });
    // Endpoint resolution and stream sources reach the providers; the probe
    // has an HTTP client of its own.
    locator.registerLazySingleton<ProviderEndpointResolver>([&locator] {
        std::shared_ptr<StalkerPortalClient> portals = locator.get<StalkerPortalClient>();
        PortalEndpointDiscovery discover = [portals](QString mac, QString portalUrl) { return portals->discoverEndpoint(mac, portalUrl); };
        return std::make_shared<ProviderEndpointResolver>(std::make_shared<EndpointProbe>(), std::move(discover), locator.get<AppLogger>());
    });
    locator.registerLazySingleton<StreamSourceBuilder>([&locator] {
        std::shared_ptr<Translator> translator = locator.get<Translator>();
        return std::make_shared<StreamSourceBuilder>(locator.get<PlaylistGuideService>(), locator.get<StalkerPortalClient>(),
            [translator] { return uncategorizedLabel(*translator); }, locator.get<AppLogger>());
    });
}

} // namespace tavelin

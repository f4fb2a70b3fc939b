/*
 * Fills the service locator with the program's use cases, so that other code can ask for one by
 * its type without knowing what it is built from. Most go through registerUseCase, which pairs a
 * use case with the one type it works on and adds the logger; the few with other constructor
 * arguments write out their own factory. Registering builds nothing: a factory runs at the first
 * lookup and then asks the locator for its own parts. The lines may therefore stand in any order,
 * but the types they name must be registered before that lookup.
 */
#include "app/composition/service_registrations.h"

#include "app/catalog/lists/user_list_use_cases.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/catalog/migration/migrate_guest_data.h"
#include "app/core/service_locator.h"
#include "app/kit/config/fetch_remote_config.h"
#include "app/player/remote/remote_play_use_cases.h"
#include "app/player/subtitles/online_subtitle_use_cases.h"
#include "app/providers/accounts/account_use_cases.h"
#include "app/providers/lineinfo/get_server_info.h"
#include "app/providers/resolution/provider_endpoint_resolver.h"
#include "app/providers/streams/stream_source_builder.h"
#include "app/users/guest/guest_session_use_cases.h"
#include "app/users/session/auth_use_cases.h"

namespace tavelin {
namespace {

// A lazy singleton of a use case built from one repository and the logger.
template <class UseCaseType, class Repository>
void registerUseCase(ServiceLocator& locator)
{
    // The lambda keeps the locator by reference and runs long after this function has returned, so
    // the locator has to outlive the last first-time lookup. The type fits this template when it
    // can be built from the repository pointer and the logger pointer, in that order; other
    // constructors need a factory of their own.
    locator.registerLazySingleton<UseCaseType>(
        [&locator] { return std::make_shared<UseCaseType>(locator.get<Repository>(), locator.get<AppLogger>()); });
}

} // namespace

// A new use case with the usual two arguments needs one line here and its header above, since
// make_shared must see the complete type. A type whose dependency was forgotten still registers
// without complaint; the gap shows at its first lookup, not during start-up registration.
void registerUseCases(ServiceLocator& locator)
{
    // Read each line as use case first, dependency second. Neither can be deduced from the locator
    // argument, so both are named. Here the first lookup of LoadCatalogUseCase fetches
    // CatalogRepository and AppLogger and hands both to its constructor.
    registerUseCase<LoadCatalogUseCase, CatalogRepository>(locator);
    registerUseCase<RefreshCatalogUseCase, CatalogRepository>(locator);
    registerUseCase<GetCachedCatalogUseCase, CatalogRepository>(locator);
    registerUseCase<GetCachedCategoriesUseCase, CatalogRepository>(locator);
    registerUseCase<GetServerInfo, CatalogRepository>(locator);
    registerUseCase<GetEpgUseCase, CatalogRepository>(locator);
    registerUseCase<GetMovieDetailsUseCase, CatalogRepository>(locator);
    registerUseCase<GetSeriesDetailsUseCase, CatalogRepository>(locator);
    registerUseCase<SearchOnlineSubtitles, OnlineSubtitleRepository>(locator);
    registerUseCase<DownloadOnlineSubtitle, OnlineSubtitleRepository>(locator);
    registerUseCase<ClearCatalogCacheUseCase, CatalogRepository>(locator);
    registerUseCase<GetAllAccounts, AccountRepository>(locator);
    registerUseCase<GetSelectedAccount, AccountRepository>(locator);
    registerUseCase<AddAccount, AccountRepository>(locator);
    registerUseCase<UpdateAccount, AccountRepository>(locator);
    registerUseCase<SelectAccount, AccountRepository>(locator);
    registerUseCase<DeleteAccount, AccountRepository>(locator);
    registerUseCase<ResetLocalAccounts, AccountRepository>(locator);
    // The second type need not be a repository. The template only looks it up and passes the
    // pointer on, so a resolver works here and a stream source builder in the next line.
    registerUseCase<ResolveEndpoint, ProviderEndpointResolver>(locator);
    registerUseCase<GetStreamSource, StreamSourceBuilder>(locator);
    registerUseCase<StartGuestSession, GuestSessionRepository>(locator);
    registerUseCase<EndGuestSession, GuestSessionRepository>(locator);
    registerUseCase<DiscardGuestData, GuestSessionRepository>(locator);
    registerUseCase<HasGuestData, GuestSessionRepository>(locator);
    registerUseCase<IsGuestSession, GuestSessionRepository>(locator);
    registerUseCase<CheckAuthStatus, AuthRepository>(locator);
    registerUseCase<SignInWithEmail, AuthRepository>(locator);
    registerUseCase<SignUpWithEmail, AuthRepository>(locator);
    registerUseCase<SignInWithGoogle, AuthRepository>(locator);
    registerUseCase<SignInWithApple, AuthRepository>(locator);
    registerUseCase<SignOut, AuthRepository>(locator);
    registerUseCase<GetCurrentUser, AuthRepository>(locator);
    registerUseCase<UpdatePassword, AuthRepository>(locator);
    registerUseCase<SendPasswordResetCode, AuthRepository>(locator);
    registerUseCase<RequestAccountDeletionCode, AuthRepository>(locator);
    registerUseCase<ResetPasswordWithCode, AuthRepository>(locator);
    registerUseCase<DeleteOwnAccount, AuthRepository>(locator);
    // The password change's mail, which hides no refusal from the signed-in user.
    registerUseCase<SendPasswordChangeCode, AuthRepository>(locator);
    // The move of guest data reads the guest profile and writes through the
    // account and user-list repositories.
    locator.registerLazySingleton<MigrateGuestData>([&locator] {
        // Separate statements fix the order of the lookups, and so the order in which parts not
        // yet built come into being; inside a single argument list C++ leaves that order open. The
        // logger is the one part fetched in the call itself.
        auto guestSession = locator.get<GuestSessionRepository>();
        auto guestLists = locator.get<GuestUserLists>();
        auto guestStore = locator.get<SecureGuestProfileStore>();
        auto accounts = locator.get<AccountRepository>();
        auto favorites = locator.get<FavoritesRepository>();
        auto watchLater = locator.get<WatchLaterRepository>();
        auto continueWatching = locator.get<ContinueWatchingRepository>();
        auto categoryVisibility = locator.get<CategoryVisibilityRepository>();
        // Nine arguments, the three guest sources first, then the account and list targets, then
        // the logger. The order must follow the constructor's.
        return std::make_shared<MigrateGuestData>(guestSession, guestLists, guestStore, accounts, favorites, watchLater, continueWatching,
            categoryVisibility, locator.get<AppLogger>());
    });
    // The list use cases from here to SaveCategoryVisibilityUseCase look up the same four
    // repository types that the migration writes through. If one of these lists moves to another
    // type, change the factory above as well, or migrated data and loaded data part ways.
    registerUseCase<LoadFavoritesUseCase, FavoritesRepository>(locator);
    registerUseCase<ToggleFavoriteUseCase, FavoritesRepository>(locator);
    registerUseCase<LoadWatchLaterUseCase, WatchLaterRepository>(locator);
    registerUseCase<ToggleWatchLaterUseCase, WatchLaterRepository>(locator);
    registerUseCase<LoadContinueWatchingUseCase, ContinueWatchingRepository>(locator);
    registerUseCase<SaveProgressUseCase, ContinueWatchingRepository>(locator);
    registerUseCase<RemoveProgressUseCase, ContinueWatchingRepository>(locator);
    registerUseCase<LoadCategoryVisibilityUseCase, CategoryVisibilityRepository>(locator);
    registerUseCase<SaveCategoryVisibilityUseCase, CategoryVisibilityRepository>(locator);
    registerUseCase<FetchRemoteConfig, RemoteConfigRepository>(locator);
    registerUseCase<ListPlaybackTargets, RemotePlayRepository>(locator);
    registerUseCase<SendRemotePlay, RemotePlayRepository>(locator);
    registerUseCase<ClaimRemotePlay, RemotePlayRepository>(locator);
    registerUseCase<AckRemotePlay, RemotePlayRepository>(locator);
    // The feeds hold only the repository.
    locator.registerLazySingleton<WatchCommandStatus>([&locator] { return std::make_shared<WatchCommandStatus>(locator.get<RemotePlayRepository>()); });
    // One argument, where registerUseCase would pass the logger as a second one; that is why the
    // feeds are written out by hand.
    locator.registerLazySingleton<WatchPendingCommands>([&locator] { return std::make_shared<WatchPendingCommands>(locator.get<RemotePlayRepository>()); });
    locator.registerLazySingleton<WatchDeviceOnlineEvents>(
        [&locator] { return std::make_shared<WatchDeviceOnlineEvents>(locator.get<RemotePlayRepository>()); });
}

} // namespace tavelin

#include "app/core/service_registrations.h"

#include "app/core/backend_access.h"
#include "app/core/service_locator.h"
#include "app/sources/account_repository_impl.h"
#include "app/users/guest_session_repository.h"

namespace tavelin {

void registerRepositories(ServiceLocator& locator)
{
    // Both read the signed-in user of the backend client, which start-up
    // creates before anything looks these up.
    locator.registerLazySingleton<GuestSessionRepository>([&locator] {
        return std::make_shared<GuestSessionRepositoryImpl>(locator.get<SecureGuestProfileStore>(), [] { return currentUserId().has_value(); });
    });
    locator.registerLazySingleton<AccountRepository>([&locator] {
        return std::make_shared<AccountRepositoryImpl>(locator.get<SecureAccountStore>(), locator.get<BackendAccountSource>(),
            locator.get<GuestSessionRepository>(), [] { return currentUserId(); });
    });
}

} // namespace tavelin

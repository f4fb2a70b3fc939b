#include "app/core/service_registrations.h"

#include "app/core/backend_access.h"
#include "app/core/service_locator.h"
#include "app/core/stored_record.h"
#include "app/sources/backend_account_source.h"
#include "app/sources/secure_account_store.h"
#include "app/users/device_id_provider.h"
#include "app/users/secure_guest_profile_store.h"
#include "platform/securestore/qt_keychain_secure_store.h"

namespace tavelin {

void registerDataSources(ServiceLocator& locator)
{
    locator.registerLazySingleton<BackendClient>([] { return backendClientInstance(); });
    locator.registerLazySingleton<SecureKeyValueStore>([] { return std::make_shared<QtKeychainSecureStore>(); });
    registerRecordReader<CachedAccount>(locator);
    locator.registerLazySingleton<SecureAccountStore>([] { return std::make_shared<SecureAccountStore>(); });
    locator.registerLazySingleton<BackendAccountSource>([] { return std::make_shared<BackendAccountSource>(); });
    locator.registerLazySingleton<SecureGuestProfileStore>(
        [&locator] { return std::make_shared<SecureGuestProfileStore>(locator.get<SecureKeyValueStore>()); });
    locator.registerLazySingleton<DeviceIdProvider>([&locator] { return std::make_shared<DeviceIdProvider>(locator.get<SecureKeyValueStore>()); });
}

} // namespace tavelin

/*
 * Creates the backend client, waits for its stored session and only then publishes it; the
 * overload without a config first reads one from the environment and the settings file.
 */
#include "app/composition/backend_client_setup.h"

#include "app/kit/backend/backend_access.h"
#include "platform/backend/backend_client.h"

namespace tavelin {

QCoro::Task<> initBackendClient(std::shared_ptr<SecureKeyValueStore> store, BackendConfig config)
{
    auto client = std::make_shared<BackendClient>(std::move(config), std::move(store));
    // If this throws, the new client is never published.
    co_await client->auth().restoreSession();
    setBackendClientInstance(std::move(client));
}

QCoro::Task<> initBackendClient(std::shared_ptr<SecureKeyValueStore> store)
{
    BackendConfig config = BackendConfig::fromRunSettings(QProcessEnvironment::systemEnvironment(), BackendConfig::defaultSettingsFile());
    co_await initBackendClient(std::move(store), std::move(config));
}

} // namespace tavelin

#include "app/composition/backend_client_setup.h"

#include "app/shell/backend/backend_access.h"
#include "platform/backend/backend_client.h"

namespace tavelin {

QCoro::Task<> initBackendClient(std::shared_ptr<SecureKeyValueStore> store)
{
    auto client = std::make_shared<BackendClient>(BackendConfig::fromBuildSettings(), std::move(store));
    co_await client->auth().restoreSession();
    setBackendClientInstance(std::move(client));
}

} // namespace tavelin

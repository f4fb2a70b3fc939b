#pragma once

#include "app/core/secure_key_value_store.h"
#include "platform/backend/backend_config.h"

#include <QCoroTask>

#include <memory>

namespace tavelin {

// Builds the process-wide backend client for the service of `config`, reads
// its stored session back and keeps it for backendClientInstance().
QCoro::Task<> initBackendClient(std::shared_ptr<SecureKeyValueStore> store, BackendConfig config);

// The same for the service this run is set up for (see BackendConfig::fromRunSettings).
QCoro::Task<> initBackendClient(std::shared_ptr<SecureKeyValueStore> store);

} // namespace tavelin

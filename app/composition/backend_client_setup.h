#pragma once

#include "app/core/secure_key_value_store.h"

#include <QCoroTask>

#include <memory>

namespace tavelin {

// Builds the process-wide backend client from the build settings (base
// address and public key), reads its stored session back and keeps it for
// backendClientInstance().
QCoro::Task<> initBackendClient(std::shared_ptr<SecureKeyValueStore> store);

} // namespace tavelin

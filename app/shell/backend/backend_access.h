#pragma once

#include "platform/backend/backend_client.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tavelin {

// Builds the process-wide backend client from the build settings (base
// address and public key), reads its stored session back and keeps it for
// backendClientInstance().
QCoro::Task<> initBackendClient(std::shared_ptr<SecureKeyValueStore> store);

// The process-wide backend client, stored once at start-up.
void setBackendClientInstance(std::shared_ptr<BackendClient> client);
// Throws StateError until the client has been set.
std::shared_ptr<BackendClient> backendClientInstance();
// The signed-in user, or none; throws like backendClientInstance().
std::optional<BackendUser> currentBackendUser();
std::optional<QString> currentUserId();
// The signed-in user's id; throws when nobody is signed in.
QString requireCurrentUserId();

} // namespace tavelin

#pragma once

#include "platform/backend/backend_client.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tavelin {

// The process-wide backend client, stored once at start-up (see
// initBackendClient in the composition root).
void setBackendClientInstance(std::shared_ptr<BackendClient> client);
// Throws StateError until the client has been set.
std::shared_ptr<BackendClient> backendClientInstance();
// The client once it has been set, else null.
std::shared_ptr<BackendClient> backendClientIfSet();
// The signed-in user, or none; throws like backendClientInstance().
std::optional<BackendUser> currentBackendUser();
std::optional<QString> currentUserId();
// The signed-in user's id; throws when nobody is signed in.
QString requireCurrentUserId();

} // namespace tavelin

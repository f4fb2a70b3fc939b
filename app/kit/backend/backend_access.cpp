/*
 * Keeps one shared backend client and answers who is signed in by asking it. The lookups build on
 * each other, so a client not yet set raises StateError from all of them except
 * backendClientIfSet().
 */
#include "app/kit/backend/backend_access.h"

#include "app/core/errors.h"

namespace tavelin {
namespace {

std::shared_ptr<BackendClient>& slot()
{
    static std::shared_ptr<BackendClient> client;
    return client;
}

} // namespace

void setBackendClientInstance(std::shared_ptr<BackendClient> client) { slot() = std::move(client); }

std::shared_ptr<BackendClient> backendClientInstance()
{
    if (!slot()) {
        throw StateError(QStringLiteral("The backend client has not been initialized. Call initBackendClient() first."));
    }
    return slot();
}

std::shared_ptr<BackendClient> backendClientIfSet() { return slot(); }

std::optional<BackendUser> currentBackendUser() { return backendClientInstance()->currentUser(); }

std::optional<QString> currentUserId()
{
    const auto user = currentBackendUser();
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

// Two different errors can leave here: StateError without a client, AppError without a user.
QString requireCurrentUserId()
{
    const auto id = currentUserId();
    if (!id) {
        throw AppError(QStringLiteral("No authenticated user for the backend."));
    }
    return *id;
}

} // namespace tavelin

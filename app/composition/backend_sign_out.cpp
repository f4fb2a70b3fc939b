#include "app/composition/backend_sign_out.h"

#include "app/core/errors.h"
#include "app/shell/backend/backend_access.h"

namespace tavelin {

QCoro::Task<> BackendSessionSignOut::signOut()
{
    try {
        std::shared_ptr<BackendClient> client = backendClientInstance();
        auto signingOut = client->auth().signOut();
        co_await std::move(signingOut);
    } catch (const std::exception& error) {
        // The session is gone on this machine either way; only revoking it
        // on the service failed.
        logger_->logError(QStringLiteral("Sign-out could not reach the service: ") + describeException(error), QStringLiteral("BackendSessionSignOut"));
    }
}

} // namespace tavelin

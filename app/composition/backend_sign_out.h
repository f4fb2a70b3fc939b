#pragma once

#include "app/core/app_logger.h"
#include "app/sources/accounts/screens/session_sign_out.h"

#include <memory>

namespace tavelin {

// Sign-out from what stands today: the backend client drops its session at
// once and then asks the service to revoke it.
class BackendSessionSignOut final : public SessionSignOut {
public:
    explicit BackendSessionSignOut(std::shared_ptr<AppLogger> logger) : logger_(std::move(logger)) {}

    QCoro::Task<> signOut() override;

private:
    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin

#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/providers/accounts/api_response.h"
#include "platform/backend/backend_client.h"

#include <functional>
#include <memory>
#include <vector>

namespace tavelin {

// The signed-in user's provider accounts on the Tavelin service: the
// procedures get_my_accounts, create_account and update_account and the
// table "accounts". Every call gives an ApiResponse and never raises.
class BackendAccountSource {
public:
    using ClientProvider = std::function<std::shared_ptr<BackendClient>()>;

    // client: the process-wide backend client unless given.
    explicit BackendAccountSource(ClientProvider client = {}, std::shared_ptr<Clock> clock = systemClock());

    QCoro::Task<ApiResponse<std::vector<RemoteAccountRow>>> getMyAccounts();
    QCoro::Task<ApiResponse<NoData>> createAccount(RemoteAccountRow row);
    QCoro::Task<ApiResponse<RemoteAccountRow>> updateAccount(RemoteAccountRow row);
    // Stamps the row with `at` (now when none). A row that does not exist
    // (any more) is a failure: the caller must not believe the service has a
    // change it never made.
    QCoro::Task<ApiResponse<NoData>> updateLastUsed(QString accountId, std::optional<Instant> at = std::nullopt);
    QCoro::Task<ApiResponse<NoData>> deleteAccount(QString accountId);

private:
    template <class T>
    QCoro::Task<ApiResponse<T>> run(QString operation, QString failureText, std::function<QCoro::Task<T>(BackendClient&, const QString&)> call);

    ClientProvider client_;
    std::shared_ptr<Clock> clock_;
};

} // namespace tavelin

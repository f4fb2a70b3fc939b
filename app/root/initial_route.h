#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/core/result.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

class AppGateModel;

// The first screen once the gate lets the user in.
enum class InitialDestination { login, accountManagement, home };

// "login", "account-management" or "home".
QString initialDestinationRoute(InitialDestination destination);

// Nobody signed in and no guest: login. Some account used before: home.
// Otherwise (no accounts, none used, or no list): the account management.
InitialDestination chooseInitialDestination(bool signedIn, bool guest, const std::optional<QList<bool>>& accountsUsed);

// Who is using the app, as far as the first screen cares. Neither answer
// throws; a failure counts as false.
class SessionStatusSource {
public:
    virtual ~SessionStatusSource() = default;
    // A signed-in user whose session counts as valid (a fresh local
    // confirmation is enough).
    virtual QCoro::Task<Result<bool>> checkSignedIn() = 0;
    virtual QCoro::Task<Result<bool>> isGuestSession() = 0;
};

using AccountListLoader = std::function<QCoro::Task<Result<std::vector<ProviderAccount>>>()>;

// Decides the route to show: "app-gate" while the configuration blocks,
// else the initial destination from the session, the guest flag and the
// accounts, asked at once.
class InitialRouteResolver {
public:
    InitialRouteResolver(std::shared_ptr<AppGateModel> gate, std::shared_ptr<SessionStatusSource> session, AccountListLoader accounts);

    QCoro::Task<QString> resolveInitialRoute();

private:
    std::shared_ptr<AppGateModel> gate_;
    std::shared_ptr<SessionStatusSource> session_;
    AccountListLoader accounts_;
};

} // namespace tavelin

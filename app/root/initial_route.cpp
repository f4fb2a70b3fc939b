/*
 * Works out which screen the app opens on, as a route name. A blocking gate settles the matter
 * before the session or the accounts are asked; otherwise three questions run together, and their
 * answers pass through a choice without side effects and then a name lookup. A failed account list
 * is treated as an absent one, so it leads to account management rather than to an error.
 */
#include "app/root/initial_route.h"

#include "app/core/when_all.h"
#include "app/kit/config/app_gate_model.h"

#include <algorithm>

namespace tavelin {
namespace {

bool isTrue(const Result<bool>& result)
{
    return result.isSuccess() && *result.value();
}

} // namespace

QString initialDestinationRoute(InitialDestination destination)
{
    switch (destination) {
    case InitialDestination::login: return QStringLiteral("login");
    case InitialDestination::accountManagement: return QStringLiteral("account-management");
    case InitialDestination::home: return QStringLiteral("home");
    }
    // Reached only by a value outside the enumeration, since each named case returns above.
    return QStringLiteral("login");
}

InitialDestination chooseInitialDestination(bool signedIn, bool guest, const std::optional<QList<bool>>& accountsUsed)
{
    if (!signedIn && !guest) return InitialDestination::login;
    // One used account is enough: {false, true} gives home, while {false, false}, an empty list
    // and no list all fall through to account management.
    if (accountsUsed && accountsUsed->contains(true)) return InitialDestination::home;
    return InitialDestination::accountManagement;
}

InitialRouteResolver::InitialRouteResolver(std::shared_ptr<AppGateModel> gate, std::shared_ptr<SessionStatusSource> session, AccountListLoader accounts)
    : gate_(std::move(gate)), session_(std::move(session)), accounts_(std::move(accounts))
{
}

QCoro::Task<QString> InitialRouteResolver::resolveInitialRoute()
{
    if (isGateBlocking(gate_->state())) co_return QStringLiteral("app-gate");
    // Built apart from the co_await: g++ 12 may destroy temporaries of a
    // co_await expression twice.
    auto all = whenAll(session_->checkSignedIn(), session_->isGuestSession(), accounts_());
    // The names must keep the order of the whenAll arguments: signedIn and guest have the same
    // type, so swapping them would still compile.
    auto [signedIn, guest, accounts] = co_await all;
    std::optional<QList<bool>> used;
    if (accounts.isSuccess()) {
        used.emplace();
        for (const ProviderAccount& account : *accounts.value()) used->append(account.lastUsedAt().has_value());
    }
    co_return initialDestinationRoute(chooseInitialDestination(isTrue(signedIn), isTrue(guest), used));
}

} // namespace tavelin

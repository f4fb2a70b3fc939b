/*
 * Compares account states by value and reads the parts their alternatives have in common, so
 * callers need not test for each alternative. The comparisons build on one another, from endpoint
 * to account to list, and back the equality operators of the state structs.
 */
#include "app/accounts/accounts_state.h"

#include <algorithm>

namespace tavelin {
namespace {

bool sameEndpoint(const ProviderEndpoint& a, const ProviderEndpoint& b)
{
    return a.username() == b.username() && a.password() == b.password() && a.url() == b.url() && a.sourceType() == b.sourceType();
}

} // namespace

bool sameAccount(const ProviderAccount& a, const ProviderAccount& b)
{
    return a.id() == b.id() && a.name() == b.name() && sameEndpoint(a.endpoint(), b.endpoint()) && a.createdAt() == b.createdAt()
        && a.lastUsedAt() == b.lastUsedAt();
}

bool sameAccounts(const std::vector<ProviderAccount>& a, const std::vector<ProviderAccount>& b)
{
    // The four-iterator form also compares lengths, so a list that is only the beginning of the
    // other is unequal. Order counts too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameAccount);
}

bool sameEditing(const std::optional<ProviderAccount>& a, const std::optional<ProviderAccount>& b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || sameAccount(*a, *b);
}

const std::vector<ProviderAccount>& AccountsState::accounts() const
{
    // Static, so that the reference returned in states without a list outlives the call.
    static const std::vector<ProviderAccount> none;
    if (const auto* loaded = as<AccountsLoaded>()) return loaded->accounts;
    if (const auto* failure = as<AccountsFailure>()) return failure->accounts;
    if (const auto* updated = as<AccountsUpdated>()) return updated->accounts;
    return none;
}

std::optional<ProviderAccount> AccountsState::editing() const
{
    if (const auto* loaded = as<AccountsLoaded>()) return loaded->editing;
    if (const auto* failure = as<AccountsFailure>()) return failure->editing;
    return std::nullopt;
}

bool AccountsState::isBusy() const
{
    if (is<AccountsLoading>()) return true;
    const auto* loaded = as<AccountsLoaded>();
    return loaded && loaded->busy;
}

} // namespace tavelin

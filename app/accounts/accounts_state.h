#pragma once

#include "app/catalog/lists/list_state.h"
#include "app/content/accounts/provider_account.h"

#include <QString>

#include <optional>
#include <vector>

namespace tavelin {

// Field by field, since a provider account has no equality of its own.
bool sameAccount(const ProviderAccount& a, const ProviderAccount& b);
bool sameAccounts(const std::vector<ProviderAccount>& a, const std::vector<ProviderAccount>& b);
bool sameEditing(const std::optional<ProviderAccount>& a, const std::optional<ProviderAccount>& b);

struct AccountsInitial {
    bool operator==(const AccountsInitial&) const = default;
};

// A full load of the list is running.
struct AccountsLoading {
    bool operator==(const AccountsLoading&) const = default;
};

// The list on screen; busy while an operation runs; editing is the account
// whose data fills the form.
struct AccountsLoaded {
    std::vector<ProviderAccount> accounts;
    bool busy = false;
    std::optional<ProviderAccount> editing;

    bool operator==(const AccountsLoaded& other) const
    {
        return busy == other.busy && sameAccounts(accounts, other.accounts) && sameEditing(editing, other.editing);
    }
};

// An operation failed; the message (already translated) is shown once.
struct AccountsFailure {
    QString message;
    std::vector<ProviderAccount> accounts;
    std::optional<ProviderAccount> editing;

    bool operator==(const AccountsFailure& other) const
    {
        return message == other.message && sameAccounts(accounts, other.accounts) && sameEditing(editing, other.editing);
    }
};

// A save or a delete finished; the message (already translated) is shown once.
struct AccountsUpdated {
    std::vector<ProviderAccount> accounts;
    QString message;

    bool operator==(const AccountsUpdated& other) const { return message == other.message && sameAccounts(accounts, other.accounts); }
};

class AccountsState : public ListState<AccountsInitial, AccountsLoading, AccountsLoaded, AccountsFailure, AccountsUpdated> {
public:
    using ListState::ListState;

    // Empty before the first load and while a full load runs.
    const std::vector<ProviderAccount>& accounts() const;
    // Carried only while the list is shown or after a failure.
    std::optional<ProviderAccount> editing() const;
    // The page takes no input on its body while this holds.
    bool isBusy() const;

    bool operator==(const AccountsState&) const = default;
};

} // namespace tavelin

#pragma once

#include "app/providers/accounts/account_use_cases.h"

#include <memory>
#include <optional>

namespace tavelin {

// One user-list feature's memory of the selected account: resolved once,
// kept until reset (the home screen resets it when the user switches
// accounts), so the feature keeps working on the account it started with.
class SelectedAccountResolver {
public:
    SelectedAccountResolver(std::shared_ptr<GetSelectedAccount> getSelectedAccount, QString featureLabel);

    // The selected account's id, or none (logged) when there is none.
    QCoro::Task<std::optional<QString>> resolveAccountId();
    bool isCurrent(const QString& accountId) const { return cachedId_ && *cachedId_ == accountId; }
    void reset();
    const std::optional<ProviderAccount>& cachedAccount() const { return cachedAccount_; }

private:
    std::shared_ptr<GetSelectedAccount> getSelectedAccount_;
    QString featureLabel_;
    std::optional<QString> cachedId_;
    std::optional<ProviderAccount> cachedAccount_;
    int generation_ = 0;
};

} // namespace tavelin

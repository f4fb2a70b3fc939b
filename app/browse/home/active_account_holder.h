#pragma once

#include <QString>

#include <optional>

namespace tavelin {

// The id of the account whose catalogue the home screen loaded last, for
// whoever acts on "the account on screen" (remote play). One for the process;
// it notifies nobody.
class ActiveAccountHolder {
public:
    const std::optional<QString>& accountId() const { return accountId_; }
    void setAccountId(QString id) { accountId_ = std::move(id); }

private:
    std::optional<QString> accountId_;
};

// The name the browse screens know it by.
using CurrentAccountIdHolder = ActiveAccountHolder;

} // namespace tavelin

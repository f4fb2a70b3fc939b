#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/core/result.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tavelin {

// The selected provider account, as the account use cases answer it.
using SelectedAccountLookup = std::function<QCoro::Task<Result<std::optional<ProviderAccount>>>()>;

// The selected account's source type name, or "none" without one (also when
// the lookup fails).
QCoro::Task<QString> currentSourceTypeLabel(SelectedAccountLookup selectedAccount);

} // namespace tavelin

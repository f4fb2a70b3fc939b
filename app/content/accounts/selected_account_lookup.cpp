/*
 * Awaits the lookup at most once and reduces its answer to a label; an unset function is tested
 * first because calling an empty std::function throws.
 */
#include "app/content/accounts/selected_account_lookup.h"

#include "app/content/accounts/account_source_type.h"

namespace tavelin {

QCoro::Task<QString> currentSourceTypeLabel(SelectedAccountLookup selectedAccount)
{
    if (!selectedAccount) {
        co_return QStringLiteral("none");
    }
    const Result<std::optional<ProviderAccount>> result = co_await selectedAccount();
    if (result.isSuccess() && result.value()->has_value()) {
        co_return accountSourceTypeName(result.value()->value().endpoint().sourceType());
    }
    co_return QStringLiteral("none");
}

} // namespace tavelin

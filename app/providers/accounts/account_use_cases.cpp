/*
 * Turns requests about provider accounts into calls of the account repository, once the parameters
 * have passed their checks. A missing or empty required parameter ends in a failure result before
 * the repository is reached. Which account is selected is worked out from the last-used times on
 * each request by selectedAccountOf; SelectAccount therefore only asks the repository to mark an
 * account as last used.
 */
#include "app/providers/accounts/account_use_cases.h"

namespace tavelin {

std::optional<ProviderAccount> selectedAccountOf(const std::vector<ProviderAccount>& accounts)
{
    std::optional<ProviderAccount> selected;
    for (const ProviderAccount& account : accounts) {
        if (!account.lastUsedAt()) continue;
        // With the times none, 5, 9 and 9 the first account is skipped, 5 is taken, the first 9
        // replaces it, and the second 9 does not, as it is not after the first.
        if (!selected || account.lastUsedAt()->isAfter(*selected->lastUsedAt())) selected = account;
    }
    return selected;
}

QCoro::Task<Result<std::vector<ProviderAccount>>> GetAllAccounts::execute(std::optional<NoParams>)
{
    return repository().getAllAccounts();
}

QCoro::Task<Result<SelectedAccount>> GetSelectedAccount::execute(std::optional<NoParams>)
{
    const Result<std::vector<ProviderAccount>> accounts = co_await repository().getAllAccounts();
    // A failed read stays a failure; a list in which no account was ever used is a success that
    // holds no account.
    if (!accounts.isSuccess()) co_return Result<SelectedAccount>::failure(accounts.error().value_or(Failure()));
    co_return Result<SelectedAccount>::success(SelectedAccount{selectedAccountOf(*accounts.value())});
}

QCoro::Task<Result<ProviderAccount>> AddAccount::execute(std::optional<AddAccountParams> params)
{
    if (!params) co_return Result<ProviderAccount>::failure(QStringLiteral("Account parameters are required"));
    // A name made of blanks counts as missing and gets the default name derived from the URL.
    QString name = params->name.value_or(QString()).trimmed();
    if (name.isEmpty()) name = defaultAccountName(params->url);
    // Times are kept in UTC, so the order of accounts survives a change of
    // time zone or daylight saving time.
    const Instant now = clock_->now().toUtc();
    // The id is the creation time in whole milliseconds: 1700000000123456 microseconds give
    // "1700000000123". With no last-used time, the new account is passed over by selectedAccountOf
    // until it is marked as used.
    ProviderAccount account(QString::number(now.microsecondsSinceEpoch() / 1000), name,
        ProviderEndpoint(params->username, params->password, params->url, params->sourceType), now, std::nullopt);
    co_return co_await repository().addAccount(std::move(account));
}

QCoro::Task<Result<ProviderAccount>> UpdateAccount::execute(std::optional<ProviderAccount> account)
{
    if (!account || account->id().isEmpty()) co_return Result<ProviderAccount>::failure(QStringLiteral("Account is required"));
    co_return co_await repository().updateAccount(std::move(*account));
}

QCoro::Task<Result<ProviderAccount>> SelectAccount::execute(std::optional<QString> accountId)
{
    if (!accountId || accountId->isEmpty()) co_return Result<ProviderAccount>::failure(QStringLiteral("Account ID is required"));
    co_return co_await repository().markLastUsed(std::move(*accountId));
}

QCoro::Task<VoidResult> DeleteAccount::execute(std::optional<QString> accountId)
{
    if (!accountId || accountId->isEmpty()) co_return VoidResult::failure(QStringLiteral("Account ID is required"));
    co_return co_await repository().deleteAccount(std::move(*accountId));
}

QCoro::Task<VoidResult> ResetLocalAccounts::execute(std::optional<NoParams>) { return repository().resetLocalStore(); }

} // namespace tavelin

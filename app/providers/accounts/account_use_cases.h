#pragma once

#include "app/core/clock.h"
#include "app/core/use_case.h"
#include "app/providers/accounts/account_repository.h"

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// The account the user works in, or none.
struct SelectedAccount {
    std::optional<ProviderAccount> account;
};

// The account with the greatest last-used time, to the microsecond; never
// used accounts are skipped, and on equal times the first in the list wins.
std::optional<ProviderAccount> selectedAccountOf(const std::vector<ProviderAccount>& accounts);

struct AddAccountParams {
    std::optional<QString> name;
    QString username;
    QString password;
    QString url;
    AccountSourceType sourceType = AccountSourceType::xtream;
};

// The use cases share one shape: a repository call, with the checks of
// their parameters first.
template <class P, class V>
class AccountUseCase : public UseCase<P, V> {
public:
    AccountUseCase(std::shared_ptr<AccountRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase<P, V>(std::move(logger)), repository_(std::move(repository)) {}

protected:
    AccountRepository& repository() const { return *repository_; }

private:
    std::shared_ptr<AccountRepository> repository_;
};

class GetAllAccounts final : public AccountUseCase<NoParams, std::vector<ProviderAccount>> {
public:
    using AccountUseCase::AccountUseCase;

protected:
    QCoro::Task<Result<std::vector<ProviderAccount>>> execute(std::optional<NoParams>) override;
};

class GetSelectedAccount final : public AccountUseCase<NoParams, SelectedAccount> {
public:
    using AccountUseCase::AccountUseCase;
    // Public: the selected-account resolver runs it without the base call.
    QCoro::Task<Result<SelectedAccount>> execute(std::optional<NoParams> = std::nullopt) override;
};

class AddAccount final : public AccountUseCase<AddAccountParams, ProviderAccount> {
public:
    AddAccount(std::shared_ptr<AccountRepository> repository, std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock = systemClock())
        : AccountUseCase(std::move(repository), std::move(logger)), clock_(std::move(clock)) {}

protected:
    QCoro::Task<Result<ProviderAccount>> execute(std::optional<AddAccountParams> params) override;

private:
    std::shared_ptr<Clock> clock_;
};

class UpdateAccount final : public AccountUseCase<ProviderAccount, ProviderAccount> {
public:
    using AccountUseCase::AccountUseCase;

protected:
    QCoro::Task<Result<ProviderAccount>> execute(std::optional<ProviderAccount> account) override;
};

class SelectAccount final : public AccountUseCase<QString, ProviderAccount> {
public:
    using AccountUseCase::AccountUseCase;

protected:
    QCoro::Task<Result<ProviderAccount>> execute(std::optional<QString> accountId) override;
};

class DeleteAccount final : public AccountUseCase<QString, void> {
public:
    using AccountUseCase::AccountUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<QString> accountId) override;
};

class ResetLocalAccounts final : public AccountUseCase<NoParams, void> {
public:
    using AccountUseCase::AccountUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<NoParams>) override;
};

} // namespace tavelin

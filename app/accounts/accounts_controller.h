#pragma once

#include "app/accounts/accounts_state.h"
#include "app/core/app_logger.h"
#include "app/core/crash_reporter.h"
#include "app/core/state_holder.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/providers/accounts/account_use_cases.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

class ClearCatalogCacheUseCase;
class GetServerInfo;
class ResolveEndpoint;
class Translator;

// The state holder of one accounts page: the account list and every account
// operation, reported only through its states. Messages in states are
// already in the interface language. One instance per page.
class AccountsController final : public StateHolder<AccountsState> {
public:
    static inline const QString kTag = QStringLiteral("AccountsController");

    // What a verification found: the endpoint to store and, for playlists,
    // the number of channels.
    struct VerifiedEndpoint {
        std::optional<std::int64_t> channelCount;
        ProviderEndpoint endpoint;
    };

    AccountsController(std::shared_ptr<GetAllAccounts> getAllAccounts, std::shared_ptr<AddAccount> addAccount,
        std::shared_ptr<DeleteAccount> deleteAccount, std::shared_ptr<SelectAccount> selectAccount, std::shared_ptr<UpdateAccount> updateAccount,
        std::shared_ptr<ClearCatalogCacheUseCase> clearCatalogCache, std::shared_ptr<GetServerInfo> getServerInfo,
        std::shared_ptr<ResolveEndpoint> resolveEndpoint, std::shared_ptr<AppLogger> logger, std::shared_ptr<AnalyticsService> analytics,
        std::shared_ptr<CrashReporter> crashReporter, std::shared_ptr<Translator> translator, QObject* parent = nullptr);

    // Each operation finishes its work before it completes. The caller keeps
    // the controller alive until then.
    QCoro::Task<> loadAccounts();
    QCoro::Task<> deleteAccount(QString accountId);
    // True once the account's content loaded and it was made the selected one.
    QCoro::Task<bool> selectAccount(ProviderAccount account);
    QCoro::Task<> reloadWithMessage(QString message);
    QCoro::Task<> markLastUsed(QString accountId);
    void startEditing(ProviderAccount account);
    void stopEditing();

    QCoro::Task<> addAccount(std::optional<QString> name, QString username, QString password, QString url, AccountSourceType sourceType);
    QCoro::Task<> updateAccount(
        QString accountId, std::optional<QString> name, QString username, QString password, QString url, AccountSourceType sourceType);

    // What the operations share.
    QCoro::Task<bool> verifyContent(ProviderAccount account);
    QCoro::Task<> clearCatalogCache(ProviderEndpoint newEndpoint, ProviderEndpoint oldEndpoint);
    QCoro::Task<std::optional<VerifiedEndpoint>> verifyEndpoint(std::vector<ProviderAccount> accounts, std::optional<ProviderAccount> editing,
        QString password, QString url, AccountSourceType sourceType, QString username, bool requireActiveLine = false);
    QCoro::Task<std::optional<ProviderEndpoint>> resolveEndpoint(std::vector<ProviderAccount> accounts, std::optional<ProviderAccount> editing,
        QString password, QString url, bool requireActiveLine, QString username);
    QCoro::Task<> reloadAfterSave(QString message, QString url, QString username, std::optional<ProviderAccount> fallback);
    QString endpointErrorMessage(const std::optional<Failure>& failure) const;
    // The plain text without a count; with one, the count text with the
    // number in the interface language's digit grouping.
    QString messageWithCount(std::optional<std::int64_t> count, const QString& plainKey, const QString& countKey) const;

    static std::optional<ProviderAccount> findById(const QString& accountId, const std::vector<ProviderAccount>& accounts);
    static std::optional<ProviderAccount> findSavedAccount(const std::vector<ProviderAccount>& accounts, const QString& url, const QString& username);

    // Accounts edited on this page whose cached catalogue is cleared once
    // more before they are next selected.
    const QSet<QString>& staleCatalogAccountIds() const { return staleCatalogAccountIds_; }

private:
    void publish(AccountsState next) { emitIfOpen<AccountsState>(*this, std::move(next)); }
    QString tr(const QString& key) const;
    void logFailure(const QString& prefix, const std::optional<Failure>& failure) const;
    QCoro::Task<> logEvent(QString name, int accountCount);

    std::shared_ptr<GetAllAccounts> getAllAccounts_;
    std::shared_ptr<AddAccount> addAccount_;
    std::shared_ptr<DeleteAccount> deleteAccount_;
    std::shared_ptr<SelectAccount> selectAccount_;
    std::shared_ptr<UpdateAccount> updateAccount_;
    std::shared_ptr<ClearCatalogCacheUseCase> clearCatalogCache_;
    std::shared_ptr<GetServerInfo> getServerInfo_;
    std::shared_ptr<ResolveEndpoint> resolveEndpoint_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<AnalyticsService> analytics_;
    std::shared_ptr<CrashReporter> crashReporter_;
    std::shared_ptr<Translator> translator_;
    QSet<QString> staleCatalogAccountIds_;
};

} // namespace tavelin

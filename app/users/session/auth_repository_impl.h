#pragma once

#include "app/core/app_logger.h"
#include "app/users/session/account_cache_wiper.h"
#include "app/users/session/auth_remote_source.h"
#include "app/users/session/auth_repository.h"
#include "app/users/session/catalog_cache_wiper.h"
#include "app/users/session/user_cache.h"

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class AuthRepositoryImpl final : public AuthRepository {
public:
    // currentUserId: the id of the service client's session user, none without a session.
    AuthRepositoryImpl(std::shared_ptr<AuthRemoteSource> remote, std::shared_ptr<UserCache> userCache, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<AccountCacheWiper> accountCache, std::function<std::optional<QString>()> currentUserId,
        std::shared_ptr<CatalogCacheWiper> catalogCache);

    QCoro::Task<Result<bool>> checkAuthStatus(bool acceptVerifiedMarker) override;
    QCoro::Task<Result<std::optional<AppUser>>> getCurrentUser() override;
    QCoro::Task<Result<AuthResult>> signInWithEmail(QString email, QString password) override;
    QCoro::Task<Result<AuthResult>> signUpWithEmail(QString email, QString password) override;
    QCoro::Task<Result<AuthResult>> signInWithGoogle() override;
    QCoro::Task<Result<AuthResult>> signInWithApple() override;
    QCoro::Task<VoidResult> signOut() override;
    QCoro::Task<VoidResult> sendPasswordResetCode(QString email) override;
    QCoro::Task<VoidResult> sendPasswordChangeCode(QString email) override;
    QCoro::Task<VoidResult> resetPasswordWithCode(QString code, QString email, QString newPassword) override;
    QCoro::Task<VoidResult> updatePassword(QString code, QString email, QString newPassword) override;
    QCoro::Task<VoidResult> requestAccountDeletionCode() override;
    QCoro::Task<VoidResult> deleteOwnAccount(QString code) override;

    // Wipes the user's local traces: the cached user, that user's cached
    // provider accounts (with an id) and every cached catalogue. Each step
    // runs whatever the one before did; only a failure to clear the cached
    // user is reported.
    QCoro::Task<VoidResult> clearLocalUserData(std::optional<QString> userId);
    // Every cached catalogue; a failure is only logged.
    QCoro::Task<> clearCatalogueCache();

private:
    // The session user's id; none without a session or a client.
    std::optional<QString> sessionUserId() const;
    // Caches the user of a result that ended signed in.
    QCoro::Task<Result<AuthResult>> keepSignedInUser(Result<AuthResult> result);

    std::shared_ptr<AuthRemoteSource> remote_;
    std::shared_ptr<UserCache> userCache_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<AccountCacheWiper> accountCache_;
    std::function<std::optional<QString>()> currentUserId_;
    std::shared_ptr<CatalogCacheWiper> catalogCache_;
};

} // namespace tavelin

#pragma once

#include "app/core/result.h"
#include "app/core/secure_key_value_store.h"
#include "app/users/session/app_user.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tavelin {

// The last known signed-in user, kept for when the service cannot be asked.
class UserCache {
public:
    virtual ~UserCache() = default;

    virtual QCoro::Task<VoidResult> save(AppUser user) = 0;
    virtual QCoro::Task<VoidResult> clear() = 0;
    // None when no user is cached.
    virtual QCoro::Task<Result<std::optional<AppUser>>> read() = 0;
};

// The user in six entries of the secure store. Names and pictures are
// written as empty texts when absent and read back absent when empty.
class SecureUserCache final : public UserCache {
public:
    static inline const QString kId = QStringLiteral("user_id");
    static inline const QString kEmail = QStringLiteral("user_email");
    static inline const QString kDisplayName = QStringLiteral("user_display_name");
    static inline const QString kPhotoUrl = QStringLiteral("user_photo_url");
    static inline const QString kEmailVerified = QStringLiteral("user_email_verified");
    static inline const QString kHasPassword = QStringLiteral("user_has_password");

    explicit SecureUserCache(std::shared_ptr<SecureKeyValueStore> store);

    // The six writes (or deletions) run together; every one is waited for.
    QCoro::Task<VoidResult> save(AppUser user) override;
    QCoro::Task<VoidResult> clear() override;
    QCoro::Task<Result<std::optional<AppUser>>> read() override;

private:
    std::shared_ptr<SecureKeyValueStore> store_;
};

} // namespace tavelin

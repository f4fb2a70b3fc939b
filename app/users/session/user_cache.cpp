/*
 * Keeps one user as six separate text entries in a secure store and puts them together again on
 * reading. The id entry decides whether a user is cached at all; the others fall back to defaults
 * when missing. Saving and clearing start all their store calls before waiting, and standard
 * exceptions come back as failures.
 */
#include "app/users/session/user_cache.h"

#include "app/core/when_all.h"

#include <vector>

namespace tavelin {
namespace {

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Undoes the writing of absent values as empty text: both a missing and an empty entry become no
// value.
std::optional<QString> presentText(const std::optional<QString>& stored)
{
    if (!stored || stored->isEmpty()) return std::nullopt;
    return stored;
}

} // namespace

SecureUserCache::SecureUserCache(std::shared_ptr<SecureKeyValueStore> store) : store_(std::move(store)) {}

QCoro::Task<VoidResult> SecureUserCache::save(AppUser user)
{
    try {
        std::vector<QCoro::Task<>> writes;
        writes.push_back(store_->write(kId, user.id));
        writes.push_back(store_->write(kEmail, user.email));
        // Written even when absent, so that the name of an earlier user does not stay behind under
        // this key.
        writes.push_back(store_->write(kDisplayName, user.displayName.value_or(QString())));
        writes.push_back(store_->write(kPhotoUrl, user.photoUrl.value_or(QString())));
        writes.push_back(store_->write(kEmailVerified, flagText(user.emailVerified)));
        writes.push_back(store_->write(kHasPassword, flagText(user.hasPassword)));
        co_await whenAll(std::move(writes));
    } catch (const std::exception& error) {
        co_return VoidResult::failure(QStringLiteral("Failed to save user: ") + describeException(error));
    }
    co_return VoidResult::success();
}

QCoro::Task<VoidResult> SecureUserCache::clear()
{
    try {
        std::vector<QCoro::Task<>> removals;
        // Must list each key that save writes, or an entry would outlive the user.
        for (const QString& key : {kId, kEmail, kDisplayName, kPhotoUrl, kEmailVerified, kHasPassword}) removals.push_back(store_->remove(key));
        co_await whenAll(std::move(removals));
    } catch (const std::exception& error) {
        co_return VoidResult::failure(QStringLiteral("Failed to clear user: ") + describeException(error));
    }
    co_return VoidResult::success();
}

QCoro::Task<Result<std::optional<AppUser>>> SecureUserCache::read()
{
    using UserResult = Result<std::optional<AppUser>>;
    try {
        const std::optional<QString> id = co_await store_->read(kId);
        if (!id) co_return UserResult::success(std::nullopt);
        AppUser user;
        user.id = *id;
        user.email = (co_await store_->read(kEmail)).value_or(QString());
        user.displayName = presentText(co_await store_->read(kDisplayName));
        user.photoUrl = presentText(co_await store_->read(kPhotoUrl));
        // Only the exact text "true" counts; a missing entry or "TRUE" reads as false.
        user.emailVerified = (co_await store_->read(kEmailVerified)) == QStringLiteral("true");
        user.hasPassword = (co_await store_->read(kHasPassword)) == QStringLiteral("true");
        co_return UserResult::success(std::optional<AppUser>(std::move(user)));
    } catch (const std::exception& error) {
        co_return UserResult::failure(QStringLiteral("Failed to get cached user: ") + describeException(error));
    }
}

} // namespace tavelin

/*
 * Puts local bookkeeping around the remote session calls. Sign-ins run remotely first and then
 * pass through keepSignedInUser, which fills the user cache. A sign-out, a status check that finds
 * the session gone and a successful account deletion end in clearLocalUserData, which empties that
 * cache along with provider accounts and catalogues. The session user's id decides whose accounts
 * are wiped, so it has to be read while the session can still name the user. The password and code
 * requests go straight to the remote source.
 */
#include "app/users/session/auth_repository_impl.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("AuthRepositoryImpl");

} // namespace

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<AuthRemoteSource> remote, std::shared_ptr<UserCache> userCache,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<AccountCacheWiper> accountCache, std::function<std::optional<QString>()> currentUserId,
    std::shared_ptr<CatalogCacheWiper> catalogCache)
    : remote_(std::move(remote)), userCache_(std::move(userCache)), logger_(std::move(logger)), accountCache_(std::move(accountCache)),
      currentUserId_(std::move(currentUserId)), catalogCache_(std::move(catalogCache))
{
}

std::optional<QString> AuthRepositoryImpl::sessionUserId() const
{
    // Anything derived from std::exception reads as no user, including the bad_function_call of an
    // empty currentUserId_. Callers then skip the steps that need an id instead of failing.
    try {
        return currentUserId_();
    } catch (const std::exception& error) {
        logger_->logError(QStringLiteral("No session user to read: ") + describeException(error), kTag);
        return std::nullopt;
    }
}

QCoro::Task<Result<bool>> AuthRepositoryImpl::checkAuthStatus(bool acceptVerifiedMarker)
{
    // Taken before the check: a check that finds the session gone has closed it by then.
    const std::optional<QString> userId = sessionUserId();
    const Result<bool> remote = co_await remote_->checkAuthStatus(acceptVerifiedMarker);
    // With a session id a failed check answers true, without one false; the remote's error text is
    // not passed on.
    if (!remote.isSuccess()) {
        // A check that could not finish never signs the user out.
        co_return Result<bool>::success(userId.has_value());
    }
    if (*remote.value()) co_return Result<bool>::success(true);
    // Without an id there was no session before the check either, so repeated checks while signed
    // out do not wipe again. The outcome of the wipe does not change the answer.
    if (userId) {
        auto wiping = clearLocalUserData(userId);
        (void)co_await std::move(wiping);
    }
    co_return Result<bool>::success(false);
}

QCoro::Task<Result<std::optional<AppUser>>> AuthRepositoryImpl::getCurrentUser()
{
    const Result<std::optional<AppUser>> remote = co_await remote_->getCurrentUser();
    if (remote.isSuccess() && remote.value()->has_value()) {
        // The cache only helps when the session cannot be read; its failure costs nothing here.
        auto saving = userCache_->save(**remote.value());
        (void)co_await std::move(saving);
        co_return remote;
    }
    // Reached when the remote call failed and also when it succeeded without a user. Either way
    // the caller gets the cache's own Result, and a remote error text is dropped.
    co_return co_await userCache_->read();
}

// The last step shared by the four sign-in and sign-up methods. It hands back the result it was
// given, even when saving gives a failure.
QCoro::Task<Result<AuthResult>> AuthRepositoryImpl::keepSignedInUser(Result<AuthResult> result)
{
    // A sign-up that still waits for its e-mail confirmation is a success with signedIn() false,
    // so its user is not cached and getCurrentUser cannot later present that user from the cache.
    if (result.isSuccess() && result.value()->signedIn()) {
        auto saving = userCache_->save(result.value()->user());
        (void)co_await std::move(saving);
    }
    co_return result;
}

QCoro::Task<Result<AuthResult>> AuthRepositoryImpl::signInWithEmail(QString email, QString password)
{
    Result<AuthResult> result = co_await remote_->signInWithEmail(email, password);
    auto keeping = keepSignedInUser(std::move(result));
    co_return co_await std::move(keeping);
}

QCoro::Task<Result<AuthResult>> AuthRepositoryImpl::signUpWithEmail(QString email, QString password)
{
    Result<AuthResult> result = co_await remote_->signUpWithEmail(email, password);
    auto keeping = keepSignedInUser(std::move(result));
    co_return co_await std::move(keeping);
}

QCoro::Task<Result<AuthResult>> AuthRepositoryImpl::signInWithGoogle()
{
    Result<AuthResult> result = co_await remote_->signInWithGoogle();
    auto keeping = keepSignedInUser(std::move(result));
    co_return co_await std::move(keeping);
}

QCoro::Task<Result<AuthResult>> AuthRepositoryImpl::signInWithApple()
{
    Result<AuthResult> result = co_await remote_->signInWithApple();
    auto keeping = keepSignedInUser(std::move(result));
    co_return co_await std::move(keeping);
}

QCoro::Task<VoidResult> AuthRepositoryImpl::signOut()
{
    // Read before the remote call, because afterwards the session may no longer name a user, and
    // without an id the cached provider accounts would be left in place.
    const std::optional<QString> userId = sessionUserId();
    std::optional<VoidResult> remote;
    // An exception is turned into a failure Result here so that control still reaches the wipe
    // below.
    try {
        remote = co_await remote_->signOut();
    } catch (...) {
        const QString text = describeException(std::current_exception());
        logger_->logError(QStringLiteral("Sign out threw: ") + text, kTag);
        remote = VoidResult::failure(QStringLiteral("Sign out failed: ") + text);
    }
    // Whatever the service said, nothing of the user stays on this machine.
    auto wiping = clearLocalUserData(userId);
    const VoidResult cleanup = co_await std::move(wiping);
    // The remote failure takes precedence: if both the service and the cleanup fail, the caller
    // sees the service's text and the cleanup failure is found only in the log.
    if (!remote->isSuccess()) co_return *remote;
    co_return cleanup;
}

QCoro::Task<VoidResult> AuthRepositoryImpl::clearLocalUserData(std::optional<QString> userId)
{
    // Clearing can fail through its Result or by throwing; both end up as text here. Returning is
    // put off to the end so that the accounts and catalogues are still cleared.
    std::optional<QString> userFailure;
    try {
        const VoidResult cleared = co_await userCache_->clear();
        if (!cleared.isSuccess()) userFailure = cleared.errorMessage();
    } catch (...) {
        userFailure = describeException(std::current_exception());
    }
    if (userFailure) logger_->logError(QStringLiteral("Clearing user failed: ") + *userFailure, kTag);
    // Provider accounts are stored per user, so without an id this step is skipped, while the
    // catalogues below are cleared regardless.
    if (userId) {
        try {
            co_await accountCache_->clearAll(*userId);
        } catch (...) {
            logger_->logError(QStringLiteral("Clearing cached accounts failed: ") + describeException(std::current_exception()), kTag);
        }
    }
    co_await clearCatalogueCache();
    if (userFailure) co_return VoidResult::failure(QStringLiteral("Sign out failed: ") + *userFailure);
    co_return VoidResult::success();
}

// Exceptions stop here, so clearLocalUserData can await this without a guard and still report the
// earlier user failure.
QCoro::Task<> AuthRepositoryImpl::clearCatalogueCache()
{
    try {
        co_await catalogCache_->clearAll();
    } catch (...) {
        logger_->logError(QStringLiteral("Clearing cached catalogues failed: ") + describeException(std::current_exception()), kTag);
    }
}

// Not a coroutine: the remote's task is handed back directly, and no cache is touched.
QCoro::Task<VoidResult> AuthRepositoryImpl::sendPasswordResetCode(QString email) { return remote_->sendPasswordResetCode(std::move(email)); }

QCoro::Task<VoidResult> AuthRepositoryImpl::sendPasswordChangeCode(QString email) { return remote_->sendPasswordChangeCode(std::move(email)); }

QCoro::Task<VoidResult> AuthRepositoryImpl::resetPasswordWithCode(QString code, QString email, QString newPassword)
{
    return remote_->resetPasswordWithCode(std::move(code), std::move(email), std::move(newPassword));
}

QCoro::Task<VoidResult> AuthRepositoryImpl::updatePassword(QString code, QString email, QString newPassword)
{
    return remote_->updatePassword(std::move(code), std::move(email), std::move(newPassword));
}

QCoro::Task<VoidResult> AuthRepositoryImpl::requestAccountDeletionCode() { return remote_->requestAccountDeletionCode(); }

QCoro::Task<VoidResult> AuthRepositoryImpl::deleteOwnAccount(QString code)
{
    auto deleting = remote_->deleteOwnAccount(std::move(code));
    const VoidResult deleted = co_await std::move(deleting);
    // The account is gone on the service; nothing of it may stay here. The
    // session itself stays for the sign-out that follows.
    if (deleted.isSuccess()) {
        // Unlike in signOut, the id can be read after the remote call, since a deletion leaves the
        // session open. A failed wipe is logged, but the caller still gets the successful
        // deletion.
        auto wiping = clearLocalUserData(sessionUserId());
        (void)co_await std::move(wiping);
    }
    co_return deleted;
}

} // namespace tavelin

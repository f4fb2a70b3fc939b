/*
 * Sends an approval or a refusal through the API and folds the outcome into a Result. Both public
 * methods go through run, whose flag picks the API method and the text of a general failure.
 */
#include "app/users/tvlogin/tv_login_repository.h"

#include "app/users/tvlogin/tv_login_api.h"
#include "platform/backend/backend_errors.h"

namespace tavelin {

TvLoginRepositoryImpl::TvLoginRepositoryImpl(std::shared_ptr<TvLoginApi> api, std::shared_ptr<AppLogger> logger)
    : api_(std::move(api)), logger_(std::move(logger))
{
}

QCoro::Task<Result<TvLoginStatus>> TvLoginRepositoryImpl::approve(QString code) { return run(true, std::move(code)); }

QCoro::Task<Result<TvLoginStatus>> TvLoginRepositoryImpl::deny(QString code) { return run(false, std::move(code)); }

QCoro::Task<Result<TvLoginStatus>> TvLoginRepositoryImpl::run(bool approving, QString code)
{
    const QString operation = approving ? QStringLiteral("Failed to approve TV sign-in") : QStringLiteral("Failed to reject TV sign-in");
    // Local copies live in the coroutine frame, so both objects outlast the wait even if this
    // repository is destroyed meanwhile. No member is read after the co_await.
    const std::shared_ptr<TvLoginApi> api = api_;
    const std::shared_ptr<AppLogger> logger = logger_;
    std::exception_ptr error;
    try {
        auto request = approving ? api->approve(std::move(code)) : api->deny(std::move(code));
        const QString reply = co_await request;
        if (reply == u"not_found") co_return Result<TvLoginStatus>::failure(kNotFound);
        co_return Result<TvLoginStatus>::success(tvLoginStatusFromReply(reply));
    } catch (...) {
        error = std::current_exception();
    }
    logger->logError(operation + QStringLiteral(": ") + describeException(error), QStringLiteral("TvLoginRepositoryImpl"));
    try {
        // Thrown again only to sort it by type, after logging: a PostgrestError returns its own
        // message, while anything else falls through to the general text below.
        std::rethrow_exception(error);
    } catch (const PostgrestError& refused) {
        co_return Result<TvLoginStatus>::failure(refused.message());
    } catch (...) {
    }
    co_return Result<TvLoginStatus>::failure(operation);
}

} // namespace tavelin

/*
 * Takes a TV's code from input to outcome as a sequence of states. A code that parses, scanned or
 * typed, leads to confirming; approve() or deny() then moves to working, sends the code held in
 * the state and ends in approved, denied or error. Both answers share send(), which guards against
 * a second request and against the holder's destruction during the wait. Outcomes are also
 * reported to analytics, without waiting for that report.
 */
#include "app/tvlogin/tv_login_approval_controller.h"

#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/users/tvlogin/tv_login_code.h"
#include "app/users/tvlogin/tv_login_repository.h"

#include <QPointer>

namespace tavelin {
namespace {

const QString kInvalidCode = messageKey(u"tv_login_approve_invalid_code");
const QString kFailed = messageKey(u"tv_login_approve_failed");
const QString kExpired = messageKey(u"tv_login_code_expired");

} // namespace

TvLoginApprovalState TvLoginApprovalState::copyWith(ApproveTvLoginStep next, std::optional<QString> nextCode, std::optional<QString> nextError) const
{
    // The two optionals differ when left out: a missing code keeps the current one, a missing
    // error clears the current one. Moving to working therefore keeps the code and drops an old
    // error. A code can't be cleared this way, so the callers that need that build a new state.
    return TvLoginApprovalState{next, nextCode ? std::move(nextCode) : code, std::move(nextError)};
}

TvLoginApprovalController::TvLoginApprovalController(std::shared_ptr<TvLoginRepository> repository, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<AnalyticsService> analytics, QObject* parent)
    : StateHolder(TvLoginApprovalState{}, parent)
    , repository_(std::move(repository))
    , logger_(std::move(logger))
    , analytics_(std::move(analytics))
{
}

void TvLoginApprovalController::onCodeScanned(const QString& text)
{
    // The camera may report again after a code was accepted; without this test a later picture
    // could replace the code the user is being asked to confirm.
    if (state().step != ApproveTvLoginStep::scanning) return;
    if (std::optional<QString> code = parseTvLoginCode(text)) {
        emitIfOpen(*this, state().copyWith(ApproveTvLoginStep::confirming, std::move(code)));
        return;
    }
    // Scanning goes on with the error shown, and no code is left that could be sent.
    emitIfOpen(*this, TvLoginApprovalState{ApproveTvLoginStep::scanning, std::nullopt, kInvalidCode});
}

void TvLoginApprovalController::submitCode(const QString& text)
{
    if (std::optional<QString> code = parseTvLoginCode(text)) {
        emitIfOpen(*this, state().copyWith(ApproveTvLoginStep::confirming, std::move(code)));
        return;
    }
    emitIfOpen(*this, state().copyWith(ApproveTvLoginStep::entry, std::nullopt, kInvalidCode));
}

// A new state drops the code of an earlier attempt, so canSend() refuses until another code has
// been accepted.
void TvLoginApprovalController::startScanning() { emitIfOpen(*this, TvLoginApprovalState{ApproveTvLoginStep::scanning, std::nullopt, std::nullopt}); }

void TvLoginApprovalController::enterCodeManually() { emitIfOpen(*this, TvLoginApprovalState{ApproveTvLoginStep::entry, std::nullopt, std::nullopt}); }

// The error step passes, so the same code can be sent again after a failure. Working does not,
// which stops a second tap from sending a second request.
bool TvLoginApprovalController::canSend() const { return !isClosed() && state().code && state().step != ApproveTvLoginStep::working; }

void TvLoginApprovalController::sendResult(const QString& result)
{
    startDetached(analytics_->logEvent(QStringLiteral("deep_link_result"), {{QStringLiteral("type"), QStringLiteral("tv_qr")}, {QStringLiteral("result"), result}}));
}

QCoro::Task<> TvLoginApprovalController::approve() { return send(true); }

QCoro::Task<> TvLoginApprovalController::deny() { return send(false); }

QCoro::Task<> TvLoginApprovalController::send(bool approving)
{
    if (!canSend()) co_return;
    // The holder may be destroyed during the request. The guard detects that, while the local
    // copies of the repository and the code keep both valid without touching a member.
    QPointer<TvLoginApprovalController> self(this);
    const std::shared_ptr<TvLoginRepository> repository = repository_;
    const QString code = *state().code;
    // Published before the request starts, so that canSend() already refuses a further call while
    // the answer is pending.
    emitIfOpen(*this, state().copyWith(ApproveTvLoginStep::working));
    auto request = approving ? repository->approve(code) : repository->deny(code);
    const Result<TvLoginStatus> outcome = co_await std::move(request);
    // A destroyed holder reports nothing. One that is merely closed passes, so its outcome is
    // still logged and counted.
    if (!self) co_return;
    if (approving)
        self->finishApproval(outcome);
    else
        self->finishRejection(outcome);
}

void TvLoginApprovalController::finish(const QString& result, ApproveTvLoginStep step, std::optional<QString> error)
{
    sendResult(result);
    // The code stays in the state, which is what makes a retry from the error step possible.
    emitIfOpen(*this, state().copyWith(step, std::nullopt, std::move(error)));
}

void TvLoginApprovalController::finishApproval(const Result<TvLoginStatus>& outcome)
{
    if (!outcome.isSuccess()) {
        logger_->logError(QStringLiteral("Approve TV sign-in failed: ") + outcome.error()->message());
        finish(QStringLiteral("failure"), ApproveTvLoginStep::error, kFailed);
        return;
    }
    // A successful request does not by itself mean approval: the returned status decides, and an
    // approve() can end as denied.
    switch (*outcome.value()) {
    case TvLoginStatus::approved: finish(QStringLiteral("success"), ApproveTvLoginStep::approved); break;
    case TvLoginStatus::denied: finish(QStringLiteral("denied"), ApproveTvLoginStep::denied); break;
    case TvLoginStatus::expired: finish(QStringLiteral("failure"), ApproveTvLoginStep::error, kExpired); break;
    // Neither status confirms the approval, so both are shown as a general failure.
    case TvLoginStatus::pending:
    case TvLoginStatus::claimed: finish(QStringLiteral("failure"), ApproveTvLoginStep::error, kFailed); break;
    }
}

void TvLoginApprovalController::finishRejection(const Result<TvLoginStatus>& outcome)
{
    if (!outcome.isSuccess()) {
        logger_->logError(QStringLiteral("Reject TV sign-in failed: ") + outcome.error()->message());
        finish(QStringLiteral("failure"), ApproveTvLoginStep::error, kFailed);
        return;
    }
    // The returned status is not examined: a rejection request that succeeds ends as denied.
    finish(QStringLiteral("denied"), ApproveTvLoginStep::denied);
}

} // namespace tavelin

/*
 * Runs the requests of a password reset as coroutines and turns their outcomes into states.
 * sendCode and resendCode emit sendingCode and then share mailCode, which reads the address from
 * the state, so the state must hold it before the mailing starts. resetPassword sends that same
 * address with the code and the new password. The holder may be destroyed during a wait, so what
 * is needed afterwards is copied first, and a QPointer is asked before the state is touched.
 */
#include "app/useraccount/forgot_password_controller.h"

#include "app/users/session/auth_failure_keys.h"

#include <QPointer>

namespace tavelin {

using Status = ForgotPasswordStatus;

namespace {

QString failureText(const VoidResult& result) { return result.errorMessage().isEmpty() ? authkeys::generic : result.errorMessage(); }

AnalyticsParams recoveryParams(const QString& result)
{
    return AnalyticsParams{{QStringLiteral("type"), QStringLiteral("recovery")}, {QStringLiteral("result"), result}};
}

} // namespace

ForgotPasswordController::ForgotPasswordController(UseCases useCases, std::shared_ptr<AnalyticsService> analytics, QObject* parent)
    : StateHolder<ForgotPasswordState>(ForgotPasswordState{}, parent), useCases_(std::move(useCases)), analytics_(std::move(analytics))
{
}

QCoro::Task<> ForgotPasswordController::sendCode(QString email)
{
    emitIfOpen(*this, state().copyWith(Status::sendingCode, email.trimmed()));
    auto mailing = mailCode(true);
    co_await std::move(mailing);
}

QCoro::Task<> ForgotPasswordController::resendCode()
{
    if (state().email.isEmpty()) co_return;
    emitIfOpen(*this, state().copyWith(Status::sendingCode));
    auto mailing = mailCode(false);
    co_await std::move(mailing);
}

QCoro::Task<> ForgotPasswordController::mailCode(bool markSent)
{
    QPointer<ForgotPasswordController> self(this);
    // A local copy keeps the use case alive while the request runs, even if the holder and its
    // members go.
    auto send = useCases_.sendCode;
    // Each call is made before its co_await: arguments built inside a co_await do not survive it here.
    auto sending = send->call(PasswordResetEmail{state().email});
    const VoidResult sent = co_await std::move(sending);
    if (!self) co_return;
    if (sent.isSuccess()) {
        // Only a first mailing sets codeSent. A resend passes none, which leaves the flag as it
        // was, so a page already at the code step stays there.
        emitIfOpen(*this, state().copyWith(Status::awaitingCode, std::nullopt, markSent ? std::optional<bool>(true) : std::nullopt));
    } else {
        emitIfOpen(*this, state().copyWith(Status::error, std::nullopt, std::nullopt, failureText(sent)));
    }
}

QCoro::Task<> ForgotPasswordController::logRecoveryResult(std::shared_ptr<AnalyticsService> analytics, QString result)
{
    // This coroutine is static and takes its arguments by value: it touches no member and can
    // finish after the holder is gone.
    auto logging = analytics->logEvent(QStringLiteral("deep_link_result"), recoveryParams(result));
    co_await std::move(logging);
}

QCoro::Task<> ForgotPasswordController::resetPassword(QString code, QString newPassword)
{
    QPointer<ForgotPasswordController> self(this);
    auto reset = useCases_.resetPassword;
    auto analytics = analytics_;
    // These copies serve the steps after the wait, which run before self is checked.
    auto announce = announcer_;
    emitIfOpen(*this, state().copyWith(Status::verifying));
    auto resetting = reset->call(ResetPasswordParams{state().email, code, newPassword});
    const VoidResult result = co_await std::move(resetting);
    // The outcome is told also when the page went meanwhile.
    const bool success = result.isSuccess();
    if (success && announce) announce();
    auto telling = logRecoveryResult(analytics, success ? QStringLiteral("success") : QStringLiteral("failure"));
    co_await std::move(telling);
    if (!self) co_return;
    if (success) {
        emitIfOpen(*this, state().copyWith(Status::success));
    } else if (result.errorMessage() == authkeys::invalidResetCode) {
        // The status alone tells of a wrong code; copyWith would drop an error text given with it.
        emitIfOpen(*this, state().copyWith(Status::invalidCode));
    } else {
        emitIfOpen(*this, state().copyWith(Status::error, std::nullopt, std::nullopt, failureText(result)));
    }
}

} // namespace tavelin

/*
 * Carries a password change from the typed password through a mailed code to the update,
 * publishing each stage as state. sendCode keeps the password in pendingPassword_ and
 * verifyAndUpdate uses it later, so sendCode has to run before verifyAndUpdate or resendCode can
 * do anything. Coroutines that await a use case hold a copy of its pointer and a QPointer to the
 * controller, since the controller can be destroyed while the request is awaited.
 */
#include "app/useraccount/change_password_controller.h"

#include "app/users/session/auth_failure_keys.h"

#include <QPointer>

namespace tavelin {

using Status = ChangePasswordStatus;

ChangePasswordController::ChangePasswordController(UseCases useCases, QObject* parent)
    : StateHolder<ChangePasswordState>(ChangePasswordState{}, parent), useCases_(std::move(useCases))
{
}

QCoro::Task<> ChangePasswordController::load()
{
    QPointer<ChangePasswordController> self(this);
    auto getCurrentUser = useCases_.getCurrentUser;
    auto reading = getCurrentUser->call();
    const Result<std::optional<AppUser>> result = co_await std::move(reading);
    if (!self) co_return;
    // A failed read counts as no user: hasPassword turns false and the address empty. The status
    // is not named below, so the reload after an update leaves success in place.
    const std::optional<AppUser> user = result.isSuccess() ? *result.value() : std::nullopt;
    publish({.isLoading = false, .hasPassword = user ? user->hasPassword : false, .email = user ? user->email : QString()});
}

QCoro::Task<> ChangePasswordController::sendCode(QString newPassword)
{
    pendingPassword_ = std::move(newPassword);
    // A new password starts a new round: until its code is sent, a failure
    // keeps the first step, also after an earlier success.
    publish({.status = Status::sendingCode, .codeSent = false});
    auto mailing = mailCode(true);
    co_await std::move(mailing);
}

QCoro::Task<> ChangePasswordController::resendCode()
{
    if (!pendingPassword_) co_return;
    auto mailing = mailCode(false);
    co_await std::move(mailing);
}

QCoro::Task<> ChangePasswordController::mailCode(bool markSent)
{
    QPointer<ChangePasswordController> self(this);
    auto send = useCases_.sendCode;
    publish({.status = Status::sendingCode});
    // Each call is made before its co_await: arguments built inside a co_await do not survive it here.
    auto sending = send->call(PasswordResetEmail{state().email});
    const VoidResult sent = co_await std::move(sending);
    // Members may be touched only past this check.
    if (!self) co_return;
    if (sent.isSuccess()) {
        // A resend passes nullopt, which leaves codeSent as it was; only the first mail of a round
        // turns it true.
        publish({.status = Status::awaitingCode, .codeSent = markSent ? std::optional<bool>(true) : std::nullopt});
    } else {
        publish({.status = Status::error, .errorText = sent.errorMessage().isEmpty() ? kSendCodeFailed : sent.errorMessage()});
    }
}

QCoro::Task<> ChangePasswordController::verifyAndUpdate(QString code)
{
    if (!pendingPassword_) {
        publish({.status = Status::idle});
        co_return;
    }
    QPointer<ChangePasswordController> self(this);
    auto update = useCases_.updatePassword;
    publish({.status = Status::verifying});
    auto updating = update->call(UpdatePasswordParams{*pendingPassword_, state().email, code.trimmed()});
    const VoidResult updated = co_await std::move(updating);
    if (!self) co_return;
    if (updated.isSuccess()) {
        // Dropped only on success: after a wrong code or a failed update the kept password serves
        // the next attempt, without a new sendCode.
        pendingPassword_.reset();
        publish({.status = Status::success});
        auto reloading = load();
        co_await std::move(reloading);
    } else if (updated.errorMessage() == authkeys::invalidResetCode) {
        publish({.status = Status::invalidCode});
    } else {
        publish({.status = Status::error, .errorText = updated.errorMessage().isEmpty() ? kUpdateFailed : updated.errorMessage()});
    }
}

} // namespace tavelin

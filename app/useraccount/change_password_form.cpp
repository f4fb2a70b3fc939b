/*
 * Turns field edits and submits into controller calls, and controller states into signals for the
 * view. A submit first checks the fields, stores the errors and emits fieldsChanged; only without
 * an error does it start a detached controller task. The outcome comes back through onState, which
 * empties the fields on success. The isBusy checks here keep requests from overlapping, because
 * the controller has no such guard.
 */
#include "app/useraccount/change_password_form.h"

#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/signin/auth_form_rules.h"
#include "app/useraccount/verification_code_input.h"

namespace tavelin {

namespace {

ChangePasswordController::UseCases containerUseCases()
{
    auto& locator = ServiceLocator::instance();
    return {locator.get<GetCurrentUser>(), locator.get<SendPasswordChangeCode>(), locator.get<UpdatePassword>()};
}

} // namespace

ChangePasswordForm::ChangePasswordForm(QObject* parent) : ChangePasswordForm(containerUseCases(), parent) {}

ChangePasswordForm::ChangePasswordForm(ChangePasswordController::UseCases useCases, QObject* parent)
    : QObject(parent), controller_(std::make_unique<ChangePasswordController>(std::move(useCases)))
{
    // Connected before load starts, so that no state it publishes is missed.
    connect(controller_.get(), &StateHolderBase::stateChanged, this, &ChangePasswordForm::onState);
    startDetached(controller_->load());
}

ChangePasswordForm::~ChangePasswordForm() { controller_->close(); }

QString ChangePasswordForm::errorLine() const
{
    switch (state().status) {
    case ChangePasswordStatus::error: return messageKey(u"error_send_verification_code");
    case ChangePasswordStatus::invalidCode: return messageKey(u"error_verification_code_invalid");
    default: return {};
    }
}

void ChangePasswordForm::setField(QString& field, const QString& text)
{
    if (field == text) return;
    field = text;
    Q_EMIT fieldsChanged();
}

void ChangePasswordForm::setCode(const QString& text)
{
    const QString kept = digitsOnlyCode_ ? verificationCodeDigits(text) : text;
    // With digitsOnlyCode_, typing "123a" over "123" keeps "123": the stored code is equal but the
    // typed text is not, so the signal still goes out and the field drops the letter.
    if (code_ == kept && kept == text) return;
    code_ = kept;
    // Also when nothing changed here: the field shows what was kept, not what was typed.
    Q_EMIT fieldsChanged();
}

void ChangePasswordForm::submitPassword()
{
    if (isBusy()) return;
    newPasswordError_ = validateNewPassword(newPassword_).value_or(QString());
    // Both fields are checked before returning, so both errors can show at once; an empty string
    // stands for no error.
    confirmPasswordError_ = validateConfirmPassword(confirmPassword_, newPassword_).value_or(QString());
    Q_EMIT fieldsChanged();
    if (!newPasswordError_.isEmpty() || !confirmPasswordError_.isEmpty()) return;
    startDetached(controller_->sendCode(newPassword_));
}

void ChangePasswordForm::submitCode()
{
    if (isBusy()) return;
    codeError_ = validateVerificationCode(code_).value_or(QString());
    Q_EMIT fieldsChanged();
    if (!codeError_.isEmpty()) return;
    startDetached(controller_->verifyAndUpdate(code_));
}

void ChangePasswordForm::resend()
{
    if (isBusy()) return;
    startDetached(controller_->resendCode());
}

void ChangePasswordForm::onState()
{
    if (state().status == ChangePasswordStatus::success) {
        // The password is set: the form starts over empty.
        newPassword_.clear();
        confirmPassword_.clear();
        code_.clear();
        newPasswordError_.clear();
        confirmPasswordError_.clear();
        codeError_.clear();
        Q_EMIT fieldsChanged();
    }
    Q_EMIT changed();
    // The controller reloads the user after a success without changing the status, so this can run
    // again in success; succeeded_ keeps the signal to one.
    if (state().status == ChangePasswordStatus::success && !succeeded_) {
        succeeded_ = true;
        Q_EMIT succeeded();
    }
}

} // namespace tavelin

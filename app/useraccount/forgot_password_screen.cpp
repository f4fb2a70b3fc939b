/*
 * Connects the page's fields and buttons to the controller. A submit does nothing while a request
 * runs; otherwise it validates, publishes the field errors and, if there are none, starts the
 * controller's coroutine detached. The outcome comes back as stateChanged to onState, which passes
 * it on to the page and goes back after a success. The success message takes a separate way,
 * through a callback handed to the controller.
 */
#include "app/useraccount/forgot_password_screen.h"

#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/signin/auth_form_rules.h"
#include "app/signin/auth_screen_controller.h"

namespace tavelin {
namespace {

std::unique_ptr<ForgotPasswordController> containerController()
{
    auto& locator = ServiceLocator::instance();
    return std::make_unique<ForgotPasswordController>(
        ForgotPasswordController::UseCases{locator.get<SendPasswordResetCode>(), locator.get<ResetPasswordWithCode>()}, locator.get<AnalyticsService>());
}

} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(QObject* parent)
    : ForgotPasswordScreen(containerController(), AuthScreenController::showWindowSnack, ServiceLocator::instance().get<AppLogger>(),
          ServiceLocator::instance().get<NavigationService>(), ServiceLocator::instance().get<DialogService>(), parent)
{
}

ForgotPasswordScreen::ForgotPasswordScreen(std::unique_ptr<ForgotPasswordController> controller, SnackSink snacks, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent), controller_(std::move(controller))
{
    // Only the sink itself goes into the announcer: it runs when this page may be gone.
    controller_->setSuccessAnnouncer([snacks = std::move(snacks)] {
        // A screen may be built without a sink; the reset then works the same but shows no
        // message.
        if (snacks) snacks(messageKey(u"message_password_reset_success"));
    });
    connect(controller_.get(), &StateHolderBase::stateChanged, this, &ForgotPasswordScreen::onState);
}

// This covers a page destroyed without onStop; after onStop it is a second call of close().
ForgotPasswordScreen::~ForgotPasswordScreen() { controller_->close(); }

void ForgotPasswordScreen::onStop()
{
    // Closing does not take back a reset already sent: resetPassword still calls the announcer
    // when it succeeds.
    controller_->close();
    ScreenController::onStop();
}

QString ForgotPasswordScreen::errorLine() const
{
    // Only the status picks the line; the state's errorText is not read here.
    switch (state().status) {
    case ForgotPasswordStatus::error: return messageKey(u"error_send_verification_code");
    case ForgotPasswordStatus::invalidCode: return messageKey(u"error_verification_code_invalid");
    default: return {};
    }
}

void ForgotPasswordScreen::setField(QString& field, const QString& text)
{
    // An unchanged text emits nothing, so a two-way binding that writes the value back does not
    // start another round.
    if (field == text) return;
    field = text;
    Q_EMIT fieldsChanged();
}

void ForgotPasswordScreen::submitEmail()
{
    if (isBusy()) return;
    // The empty string stands for a valid field: the rule's none becomes empty, which also clears
    // the error of an earlier try.
    emailError_ = validateEmailAddress(emailText_.trimmed()).value_or(QString());
    Q_EMIT fieldsChanged();
    if (!emailError_.isEmpty()) return;
    // The text goes out as typed, since sendCode trims it before storing it.
    startDetached(controller_->sendCode(emailText_));
}

void ForgotPasswordScreen::submitReset()
{
    if (isBusy()) return;
    // All three fields are checked before any return, so the page shows every mistake at once
    // instead of one per try.
    codeError_ = validateVerificationCode(code_).value_or(QString());
    newPasswordError_ = validateNewPassword(newPassword_).value_or(QString());
    confirmPasswordError_ = validateConfirmPassword(confirmPassword_, newPassword_).value_or(QString());
    // This must come before the return below, or new errors and cleared ones would not reach the
    // page.
    Q_EMIT fieldsChanged();
    if (!codeError_.isEmpty() || !newPasswordError_.isEmpty() || !confirmPasswordError_.isEmpty()) return;
    startDetached(controller_->resetPassword(code_, newPassword_));
}

void ForgotPasswordScreen::resend()
{
    if (isBusy()) return;
    startDetached(controller_->resendCode());
}

void ForgotPasswordScreen::onState()
{
    Q_EMIT changed();
    // closing_ is set before goBack, so a further change that still has the status success cannot
    // navigate a second time.
    if (state().status == ForgotPasswordStatus::success && !closing_) {
        closing_ = true;
        if (isMounted()) goBack();
    }
}

RouteEntry forgotPasswordRoute()
{
    return appRoute(ForgotPasswordScreen::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/UserAccount/qml/ForgotPasswordPage.qml")),
        [] { return std::make_unique<ForgotPasswordScreen>(); });
}

} // namespace tavelin

/*
 * Drives the sign-up form and tells the page when to show the confirmation view. Submitting checks
 * three fields, publishes their errors and hands signUp to the base class's startRequest. Whether
 * a confirmation is pending is not stored here: both getters read it from the auth state, so the
 * flag and the address cannot disagree.
 */
#include "app/signin/sign_up_screen_controller.h"

#include "app/signin/auth_form_rules.h"

namespace tavelin {

SignUpScreenController::SignUpScreenController(QObject* parent) : AuthScreenController(parent) {}

SignUpScreenController::SignUpScreenController(AuthSource authSource, SnackSink snacks, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : AuthScreenController(std::move(authSource), std::move(snacks), std::move(logger), std::move(navigation), std::move(dialogs), parent)
{
}

bool SignUpScreenController::isConfirmationPending() const
{
    return std::holds_alternative<AuthConfirmationPending>(auth().state());
}

QString SignUpScreenController::confirmationEmail() const
{
    // Null in every other auth state, which gives an empty address.
    const auto* pending = std::get_if<AuthConfirmationPending>(&auth().state());
    return pending ? pending->email : QString();
}

void SignUpScreenController::submit()
{
    if (isBusy() || !isOpen()) return;
    emailError_ = validateEmailAddress(emailText_).value_or(QString());
    passwordError_ = validateNewPassword(passwordText_).value_or(QString());
    // Compared with the password as typed, untrimmed, just as it is sent below.
    confirmPasswordError_ = validateConfirmPassword(confirmPasswordText_, passwordText_).value_or(QString());
    Q_EMIT formChanged();
    if (!emailError_.isEmpty() || !passwordError_.isEmpty() || !confirmPasswordError_.isEmpty()) return;
    startRequest([email = emailText_.trimmed(), password = passwordText_](AuthController& auth) { return auth.signUp(email, password); });
}

void SignUpScreenController::backToLogin()
{
    // Leaving is refused while a request runs.
    if (isBusy()) return;
    goBack();
}

RouteEntry signUpRoute()
{
    return appRoute(SignUpScreenController::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/SignIn/qml/SignUpPage.qml")),
        [] { return std::make_unique<SignUpScreenController>(); });
}

} // namespace tavelin

/*
 * Turns the login page's actions into sign-in requests, route changes or a guest session, and
 * refuses each of them while a request is busy. Sign-in goes through the base class's
 * startRequest, which gets a lambda to run on the AuthController. The guest start is a detached
 * coroutine of its own, so it carries its own running flag, guestStarting_, and must check that
 * the controller still exists after each await.
 */
#include "app/signin/login_screen_controller.h"

#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/signin/auth_form_rules.h"

#include <QPointer>

namespace tavelin {

LoginScreenController::LoginScreenController(QObject* parent)
    : AuthScreenController(parent), startGuestSession_(ServiceLocator::instance().get<StartGuestSession>())
{
}

LoginScreenController::LoginScreenController(std::shared_ptr<StartGuestSession> startGuestSession, AuthSource authSource, SnackSink snacks,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : AuthScreenController(std::move(authSource), std::move(snacks), std::move(logger), std::move(navigation), std::move(dialogs), parent)
    , startGuestSession_(std::move(startGuestSession))
{
}

void LoginScreenController::submit()
{
    if (isBusy() || !isOpen()) return;
    // Both fields are checked before returning, so the page can show both errors at once; a
    // passing field gets an empty text, which clears its earlier error.
    emailError_ = validateEmailAddress(emailText_).value_or(QString());
    passwordError_ = validatePasswordRequired(passwordText_).value_or(QString());
    Q_EMIT formChanged();
    if (!emailError_.isEmpty() || !passwordError_.isEmpty()) return;
    // The texts are captured by value, so edits made later do not reach the request.
    startRequest([email = emailText_.trimmed(), password = passwordText_](AuthController& auth) { return auth.signInWithEmail(email, password); });
}

bool LoginScreenController::isPasswordResetOffered() const { return navigation().hasRoute(kForgotPasswordRoute); }

void LoginScreenController::forgotPassword()
{
    if (isBusy() || !isPasswordResetOffered()) return;
    navigation().pushRoute(kForgotPasswordRoute);
}

void LoginScreenController::createAccount()
{
    if (isBusy()) return;
    navigation().pushRoute(kSignUpRoute);
}

void LoginScreenController::continueAsGuest()
{
    if (guestStarting_ || isBusy() || !isOpen()) return;
    guestStarting_ = true;
    startDetached(startGuest());
}

QCoro::Task<> LoginScreenController::startGuest()
{
    // Nothing owns the detached task, so the controller can be destroyed while it waits; self is
    // then null and no member may be touched.
    QPointer<LoginScreenController> self(this);
    // A local owner keeps the use case alive even if the controller goes during the call.
    const std::shared_ptr<StartGuestSession> start = startGuestSession_;
    auto starting = start->call();
    const VoidResult started = co_await std::move(starting);
    if (!self || !self->isOpen()) co_return;
    if (!started.isSuccess()) {
        // Without this reset a failed start would block every further try on this page.
        self->guestStarting_ = false;
        self->showMessageDialog(messageKey(u"title_error"), messageKey(u"guest_session_start_failed"));
        co_return;
    }
    // This page stays below the accounts screen; until the user comes back
    // to it, a further click starts nothing.
    auto opened = self->navigation().push(kAccountsRoute);
    co_await std::move(opened);
    if (self) self->guestStarting_ = false;
}

RouteEntry loginRoute()
{
    return appRoute(LoginScreenController::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/SignIn/qml/LoginPage.qml")),
        [] { return std::make_unique<LoginScreenController>(); });
}

} // namespace tavelin

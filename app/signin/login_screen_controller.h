#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/signin/auth_screen_controller.h"
#include "app/users/guest/guest_session_use_cases.h"

#include <QString>

#include <memory>

namespace tavelin {

// The screen of the route "login": e-mail and password sign-in, Apple and
// Google through the browser, the ways to the password reset and to
// sign-up, and continue as guest.
class LoginScreenController : public AuthScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    // The password reset's link shows only while the program has its page.
    Q_PROPERTY(bool passwordResetOffered READ isPasswordResetOffered CONSTANT)

public:
    static inline const QString kRoute = QStringLiteral("login");
    static inline const QString kForgotPasswordRoute = QStringLiteral("forgot-password");
    static inline const QString kSignUpRoute = QStringLiteral("signup");

    // Takes the holder, StartGuestSession and the common services from the container.
    explicit LoginScreenController(QObject* parent = nullptr);
    LoginScreenController(std::shared_ptr<StartGuestSession> startGuestSession, AuthSource authSource, SnackSink snacks,
        std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs,
        QObject* parent = nullptr);

    // Validates the form and, when every field passes, signs in with the
    // e-mail trimmed and the password as typed. Nothing while busy.
    Q_INVOKABLE void submit();
    bool isPasswordResetOffered() const;
    Q_INVOKABLE void forgotPassword();
    Q_INVOKABLE void createAccount();
    // Starts a guest session and opens the accounts screen above this page.
    // Ignored while a start runs (a double click opens one page).
    Q_INVOKABLE void continueAsGuest();

private:
    QCoro::Task<> startGuest();

    std::shared_ptr<StartGuestSession> startGuestSession_;
    bool guestStarting_ = false;
};

// The route's entry: the page, bound to a new controller (and holder) for every visit.
RouteEntry loginRoute();

} // namespace tavelin

#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/signin/auth_screen_controller.h"

#include <QString>

namespace tavelin {

// The screen of the route "signup": a new account by e-mail and password, or
// Apple and Google through the browser. When the account must first be
// confirmed, the page shows the check-your-e-mail view instead of the form.
class SignUpScreenController : public AuthScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    Q_PROPERTY(QString confirmPasswordText READ confirmPasswordText WRITE setConfirmPasswordText NOTIFY formChanged)
    // The message key of the error under the confirmation; empty when none.
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY formChanged)
    // True once the account waits for its confirmation; the address the mail went to.
    Q_PROPERTY(bool confirmationPending READ isConfirmationPending NOTIFY formChanged)
    Q_PROPERTY(QString confirmationEmail READ confirmationEmail NOTIFY formChanged)

public:
    static inline const QString kRoute = QStringLiteral("signup");

    explicit SignUpScreenController(QObject* parent = nullptr);
    SignUpScreenController(AuthSource authSource, SnackSink snacks, std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation,
        std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);

    QString confirmPasswordText() const { return confirmPasswordText_; }
    void setConfirmPasswordText(const QString& text) { updateField(confirmPasswordText_, text); }
    QString confirmPasswordError() const { return confirmPasswordError_; }
    bool isConfirmationPending() const;
    QString confirmationEmail() const;

    // Validates the form and, when every field passes, signs up with the
    // e-mail trimmed and the password as typed. Nothing while busy.
    Q_INVOKABLE void submit();
    // Back to the login page below.
    Q_INVOKABLE void backToLogin();

private:
    QString confirmPasswordText_;
    QString confirmPasswordError_;
};

// The route's entry: the page, bound to a new controller (and holder) for every visit.
RouteEntry signUpRoute();

} // namespace tavelin

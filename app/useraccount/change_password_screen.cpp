/*
 * Leaves the password page once its form reports the first success, after handing a message to the
 * snack sink. One constructor creates the form and the other is given one; both connect its
 * succeeded signal to onSucceeded. changePasswordRoute ties the route name to the QML page and a
 * factory for the screen.
 */
#include "app/useraccount/change_password_screen.h"

#include "app/core/message_key.h"
#include "app/signin/auth_screen_controller.h"

namespace tavelin {

ChangePasswordScreen::ChangePasswordScreen(QObject* parent)
    : ScreenController(parent), form_(new ChangePasswordForm(this)), snacks_(AuthScreenController::showWindowSnack)
{
    connect(form_, &ChangePasswordForm::succeeded, this, &ChangePasswordScreen::onSucceeded);
}

ChangePasswordScreen::ChangePasswordScreen(ChangePasswordForm* form, SnackSink snacks, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent), form_(form), snacks_(std::move(snacks))
{
    // The screen becomes the QObject parent, so the passed form is destroyed with it.
    form_->setParent(this);
    connect(form_, &ChangePasswordForm::succeeded, this, &ChangePasswordScreen::onSucceeded);
}

void ChangePasswordScreen::onSucceeded()
{
    if (snacks_) snacks_(messageKey(u"message_password_updated"));
    // The message above does not depend on the page still being mounted; going back does.
    if (isMounted()) goBack();
}

RouteEntry changePasswordRoute()
{
    return appRoute(ChangePasswordScreen::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/UserAccount/qml/ChangePasswordPage.qml")),
        [] { return std::make_unique<ChangePasswordScreen>(); });
}

} // namespace tavelin

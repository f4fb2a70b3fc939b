#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"
#include "app/useraccount/change_password_form.h"

#include <functional>

namespace tavelin {

// The page of the route "change-password": the password form, and on its
// first success the message "message_password_updated" and back.
class ChangePasswordScreen : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    Q_PROPERTY(tavelin::ChangePasswordForm* form READ form CONSTANT)

public:
    static inline const QString kRoute = QStringLiteral("change-password");
    using SnackSink = std::function<void(const QString& key)>;

    // The form's use cases, the window's snack bar and the common services from the container.
    explicit ChangePasswordScreen(QObject* parent = nullptr);
    ChangePasswordScreen(ChangePasswordForm* form, SnackSink snacks, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);

    ChangePasswordForm* form() const { return form_; }

private:
    void onSucceeded();

    ChangePasswordForm* form_;
    SnackSink snacks_;
};

RouteEntry changePasswordRoute();

} // namespace tavelin

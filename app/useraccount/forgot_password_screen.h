#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"
#include "app/useraccount/forgot_password_controller.h"

#include <QString>

#include <functional>
#include <memory>

namespace tavelin {

// The page of the route "forgot-password", opened from the sign-in page: the
// address step, then the code with the new password typed twice. Fields are
// checked on submit; nothing starts while a request runs. A reset signs the
// recovery session out, which may replace this page at once, so its message
// "message_password_reset_success" goes to the window's snack bar as soon as
// the reset is done; a page still shown then goes back to sign-in.
class ForgotPasswordScreen : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool codeStep READ isCodeStep NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool sending READ isSending NOTIFY changed)
    Q_PROPERTY(bool verifying READ isVerifying NOTIFY changed)
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY changed)
    Q_PROPERTY(QString emailText READ emailText WRITE setEmailText NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldsChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPasswordError READ newPasswordError NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY fieldsChanged)

public:
    static inline const QString kRoute = QStringLiteral("forgot-password");
    using SnackSink = std::function<void(const QString& key)>;

    explicit ForgotPasswordScreen(QObject* parent = nullptr);
    ForgotPasswordScreen(std::unique_ptr<ForgotPasswordController> controller, SnackSink snacks, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~ForgotPasswordScreen() override;

    void onStop() override;

    const ForgotPasswordState& state() const { return controller_->state(); }
    QString email() const { return state().email; }
    bool isCodeStep() const { return state().showsCodeStep(); }
    bool isBusy() const { return state().isBusy(); }
    bool isSending() const { return state().status == ForgotPasswordStatus::sendingCode; }
    bool isVerifying() const { return state().status == ForgotPasswordStatus::verifying; }
    QString errorLine() const;

    QString emailText() const { return emailText_; }
    void setEmailText(const QString& text) { setField(emailText_, text); }
    QString code() const { return code_; }
    void setCode(const QString& text) { setField(code_, text); }
    QString newPassword() const { return newPassword_; }
    void setNewPassword(const QString& text) { setField(newPassword_, text); }
    QString confirmPassword() const { return confirmPassword_; }
    void setConfirmPassword(const QString& text) { setField(confirmPassword_, text); }
    QString emailError() const { return emailError_; }
    QString codeError() const { return codeError_; }
    QString newPasswordError() const { return newPasswordError_; }
    QString confirmPasswordError() const { return confirmPasswordError_; }

    Q_INVOKABLE void submitEmail();
    Q_INVOKABLE void submitReset();
    Q_INVOKABLE void resend();

Q_SIGNALS:
    void changed();
    void fieldsChanged();

private:
    void setField(QString& field, const QString& text);
    void onState();

    std::unique_ptr<ForgotPasswordController> controller_;
    QString emailText_;
    QString code_;
    QString newPassword_;
    QString confirmPassword_;
    QString emailError_;
    QString codeError_;
    QString newPasswordError_;
    QString confirmPasswordError_;
    bool closing_ = false;
};

RouteEntry forgotPasswordRoute();

} // namespace tavelin

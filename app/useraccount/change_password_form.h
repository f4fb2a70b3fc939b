#pragma once

#include "app/useraccount/change_password_controller.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

// The form of setting or changing the password, as the password page and
// the settings pane show it: the two steps with their fields, the rules they
// are checked by on submit (not while typing), the line under a failed step,
// and the busy rule (no submit and no resend while a request runs). Each
// form has its own ChangePasswordController and reads the user at once.
// After a success the fields are emptied and the first step shows again.
class ChangePasswordForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasPassword READ hasPassword NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool codeStep READ isCodeStep NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool sending READ isSending NOTIFY changed)
    Q_PROPERTY(bool verifying READ isVerifying NOTIFY changed)
    // The message key of the line under the current step; empty for none.
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY changed)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    // The page's code field keeps digits only, at most six; the pane's any text.
    Q_PROPERTY(bool digitsOnlyCode MEMBER digitsOnlyCode_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPasswordError READ newPasswordError NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY fieldsChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY fieldsChanged)

public:
    // The use cases from the container.
    explicit ChangePasswordForm(QObject* parent = nullptr);
    ChangePasswordForm(ChangePasswordController::UseCases useCases, QObject* parent = nullptr);
    ~ChangePasswordForm() override;

    const ChangePasswordState& state() const { return controller_->state(); }
    bool isLoading() const { return state().isLoading; }
    bool hasPassword() const { return state().hasPassword; }
    QString email() const { return state().email; }
    bool isCodeStep() const { return state().showsCodeStep(); }
    bool isBusy() const { return state().isBusy(); }
    bool isSending() const { return state().status == ChangePasswordStatus::sendingCode; }
    bool isVerifying() const { return state().status == ChangePasswordStatus::verifying; }
    QString errorLine() const;

    QString newPassword() const { return newPassword_; }
    void setNewPassword(const QString& text) { setField(newPassword_, text); }
    QString confirmPassword() const { return confirmPassword_; }
    void setConfirmPassword(const QString& text) { setField(confirmPassword_, text); }
    QString code() const { return code_; }
    void setCode(const QString& text);
    QString newPasswordError() const { return newPasswordError_; }
    QString confirmPasswordError() const { return confirmPasswordError_; }
    QString codeError() const { return codeError_; }

    // The first step: checks both fields and has the code mailed.
    Q_INVOKABLE void submitPassword();
    // The code step: checks the code and sets the password.
    Q_INVOKABLE void submitCode();
    Q_INVOKABLE void resend();

Q_SIGNALS:
    void changed();
    void fieldsChanged();
    // Once, on the first success of this form.
    void succeeded();

private:
    void setField(QString& field, const QString& text);
    void onState();

    std::unique_ptr<ChangePasswordController> controller_;
    QString newPassword_;
    QString confirmPassword_;
    QString code_;
    QString newPasswordError_;
    QString confirmPasswordError_;
    QString codeError_;
    bool succeeded_ = false;
    bool digitsOnlyCode_ = false;
};

} // namespace tavelin

#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"
#include "app/useraccount/delete_account_controller.h"

#include <QString>

#include <functional>
#include <memory>

namespace tavelin {

// The page of the route "delete-account": the warning and the request of a
// deletion code, then the code. The deletion signs out, which may replace
// this page at once, so its message "message_account_deleted" goes to the
// window's snack bar as soon as the account is gone; a page still shown
// afterwards leaves "login" as the only route.
class DeleteAccountScreen : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool codeStep READ isCodeStep NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool sending READ isSending NOTIFY changed)
    Q_PROPERTY(bool deleting READ isDeleting NOTIFY changed)
    // The message key of the line of the current step; empty for none.
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY fieldsChanged)

public:
    static inline const QString kRoute = QStringLiteral("delete-account");
    static inline const QString kLoginRoute = QStringLiteral("login");
    using SnackSink = std::function<void(const QString& key)>;

    explicit DeleteAccountScreen(QObject* parent = nullptr);
    DeleteAccountScreen(std::unique_ptr<DeleteAccountController> controller, SnackSink snacks, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~DeleteAccountScreen() override;

    void onStop() override;

    const DeleteAccountState& state() const { return controller_->state(); }
    QString email() const { return state().email; }
    bool isCodeStep() const { return state().showsCodeStep(); }
    bool isBusy() const { return state().isBusy(); }
    bool isSending() const { return state().status == DeleteAccountStatus::sendingCode; }
    bool isDeleting() const { return state().status == DeleteAccountStatus::deleting; }
    QString errorLine() const;
    QString code() const { return code_; }
    void setCode(const QString& text);
    QString codeError() const { return codeError_; }

    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void resend();

Q_SIGNALS:
    void changed();
    void fieldsChanged();

private:
    void onState();

    std::unique_ptr<DeleteAccountController> controller_;
    QString code_;
    QString codeError_;
    bool leaving_ = false;
};

RouteEntry deleteAccountRoute();

} // namespace tavelin

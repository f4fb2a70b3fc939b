#pragma once

#include "app/kit/pages/screen_controller.h"
#include "app/signin/auth_controller.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include <QCoroTask>
#endif
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>

namespace tavelin {

// What the sign-in and sign-up pages share: the page's own AuthController,
// made with the page (a failed lookup fails the navigation, not the page)
// and closed with it; the e-mail and password fields; the busy rule; and what each
// outcome of the holder leads to: the error dialog for a failure, and after
// a sign-in the guest-data question (when there is guest data) and then the
// accounts screen as the only route.
class AuthScreenController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    // True while a sign-in or sign-up runs: every control is disabled and a
    // submit from the keyboard does nothing.
    Q_PROPERTY(bool busy READ isBusy NOTIFY formChanged)
    // The two fields both forms have, and the message keys of the errors
    // under them (empty when none).
    Q_PROPERTY(QString emailText READ emailText WRITE setEmailText NOTIFY formChanged)
    Q_PROPERTY(QString passwordText READ passwordText WRITE setPasswordText NOTIFY formChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY formChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY formChanged)

public:
    static inline const QString kAccountsRoute = QStringLiteral("account-management");

    using AuthSource = std::function<std::shared_ptr<AuthController>()>;
    // Shows a message key's text in the window's snack bar.
    using SnackSink = std::function<void(const QString& key)>;

    // A new holder from the container; the window's snack bar.
    explicit AuthScreenController(QObject* parent = nullptr);
    AuthScreenController(AuthSource authSource, SnackSink snacks, std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation,
        std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~AuthScreenController() override;

    // The window's snack bar, which outlives the sign-in pages; installed by
    // whoever builds the window.
    static void setWindowSnacks(SnackSink snacks);
    // Shows a message key's text there; nothing before it was installed.
    static void showWindowSnack(const QString& key);

    void onStart() override;
    void onStop() override;

    bool isBusy() const;
    // False once the page has gone.
    bool isOpen() const { return !stopped_; }
    QString emailText() const { return emailText_; }
    void setEmailText(const QString& text) { updateField(emailText_, text); }
    QString passwordText() const { return passwordText_; }
    void setPasswordText(const QString& text) { updateField(passwordText_, text); }
    QString emailError() const { return emailError_; }
    QString passwordError() const { return passwordError_; }

    // The page's holder: made with the page, closed when it goes.
    AuthController& auth() const { return *auth_; }

    Q_INVOKABLE void signInWithApple();
    Q_INVOKABLE void signInWithGoogle();

Q_SIGNALS:
    void formChanged();

protected:
    // Shows a dialog of the sign-in screens: a title and a text (message
    // keys, translated when shown) and one "button_ok" that closes it.
    void showMessageDialog(const QString& titleKey, const QString& messageKey);
    // Sets one of the form's texts.
    void updateField(QString& field, const QString& text);
    // Starts a request of the holder unless one runs.
    bool startRequest(std::function<QCoro::Task<>(AuthController&)> request);
    std::shared_ptr<DialogService> dialogService() const { return dialogs_; }

    QString emailText_;
    QString passwordText_;
    QString emailError_;
    QString passwordError_;

private:
    void follow();
    QCoro::Task<> enterAccount(bool hasGuestData);

    SnackSink snacks_;
    std::shared_ptr<DialogService> dialogs_;
    std::shared_ptr<AuthController> auth_;
    QMetaObject::Connection subscription_;
    bool stopped_ = false;
};

} // namespace tavelin

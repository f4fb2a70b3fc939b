#pragma once

#include "app/accounts/account_form_rules.h"
#include "app/accounts/account_list_model.h"
#include "app/accounts/accounts_state.h"
#include "app/core/clock.h"
#include "app/core/task_tracker.h"
#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include <QCoroTask>
#endif
#include <QMetaObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavelin {

class AccountsController;
class PanelInfoController;
class SessionSignOut;
class Translator;

// The screen of the routes "account-management" and "add-account": the
// form's inputs, the user's actions on the saved accounts, and the reaction
// to every new state of the page's AccountsController (snack bars, the form
// following an account that is being edited, the add page closing itself).
class AccountsScreen : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    Q_PROPERTY(QString nameField READ nameField WRITE setNameField NOTIFY fieldsChanged)
    Q_PROPERTY(QString usernameField READ usernameField WRITE setUsernameField NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordField READ passwordField WRITE setPasswordField NOTIFY fieldsChanged)
    Q_PROPERTY(QString serverUrlField READ serverUrlField WRITE setServerUrlField NOTIFY fieldsChanged)
    Q_PROPERTY(QString m3uUrlField READ m3uUrlField WRITE setM3uUrlField NOTIFY fieldsChanged)
    // "manual" or "m3u".
    Q_PROPERTY(QString inputMode READ inputModeName NOTIFY inputModeChanged)
    // Which fields the form shows: "panel", "paste" (a pasted playlist, panel
    // link or portal), "playlist" (an edited playlist) or "portal" (an edited
    // portal: its address and MAC address, no password).
    Q_PROPERTY(QString formKind READ formKind NOTIFY formKindChanged)
    // "initial", "loading", "loaded", "failure" or "updated".
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ isPageBusy NOTIFY stateChanged)
    Q_PROPERTY(bool editing READ isEditing NOTIFY stateChanged)
    Q_PROPERTY(bool hasAccounts READ hasAccounts NOTIFY stateChanged)
    Q_PROPERTY(QAbstractItemModel* accounts READ accounts CONSTANT)
    Q_PROPERTY(bool addPage READ isAddPage CONSTANT)
    // The header's way to support shows only while the program has its page.
    Q_PROPERTY(bool supportOffered READ isSupportOffered CONSTANT)
    // The field the last refusal of the form is about ("serverUrl"), and its text.
    Q_PROPERTY(QString fieldError READ fieldError NOTIFY fieldErrorChanged)
    Q_PROPERTY(QString fieldErrorText READ fieldErrorText NOTIFY fieldErrorChanged)

public:
    static inline const QString kRoute = QStringLiteral("account-management");
    static inline const QString kAddRoute = QStringLiteral("add-account");
    static inline const QString kSupportRoute = QStringLiteral("support");

    // Takes a new AccountsController and the common services from the
    // container; the add-account page closes itself once an account is saved.
    explicit AccountsScreen(bool addPage = false, QObject* parent = nullptr);
    AccountsScreen(std::shared_ptr<AccountsController> accountsController, bool addPage, QObject* parent = nullptr);
    AccountsScreen(std::shared_ptr<AccountsController> accountsController, std::shared_ptr<PanelInfoController> panelInfo,
        std::shared_ptr<Translator> translator, std::shared_ptr<SessionSignOut> signOut, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, bool addPage = false,
        std::shared_ptr<Clock> clock = systemClock(), QObject* parent = nullptr);
    ~AccountsScreen() override;

    void onStart() override;
    void onStop() override;

    // The page's actions; each starts its work and returns. The same as
    // tasks for callers that wait.
    Q_INVOKABLE void selectAndOpenHome(const QString& accountId);
    Q_INVOKABLE void deleteWithConfirmation(const QString& accountId);
    Q_INVOKABLE void confirmSignOut();
    bool isSupportOffered() const;
    Q_INVOKABLE void openSupport();
    Q_INVOKABLE void openAddAccount();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void startEdit(const QString& accountId);
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void clearForm();
    Q_INVOKABLE void setInputMode(const QString& mode);

    QCoro::Task<> selectAndOpenHome(ProviderAccount account);
    QCoro::Task<> deleteWithConfirmation(ProviderAccount account);
    QCoro::Task<> confirmSignOutTask();
    QCoro::Task<> openAddAccountTask();
    QCoro::Task<> submitTask();
    void startEdit(const ProviderAccount& account);
    void setInputMode(AccountInputMode mode);

    // The entry to save, or none with its message on screen.
    std::optional<AccountDraft> buildDraft();
    bool checkManualFields();

    // Resumes once nothing this screen started is running.
    QCoro::Task<> whenIdle() { return tasks_.whenIdle(); }

    std::shared_ptr<AccountsController> accountsController() const { return accountsController_; }
    const AccountsState& accountsState() const;
    AccountInputMode inputMode() const { return inputMode_; }
    bool isActionRunning() const { return busy_; }
    bool isMounted() const { return mounted_; }

    QString nameField() const { return form_.name; }
    QString usernameField() const { return form_.username; }
    QString passwordField() const { return form_.password; }
    QString serverUrlField() const { return form_.serverUrl; }
    QString m3uUrlField() const { return form_.m3uUrl; }
    void setNameField(const QString& text) { setField(form_.name, text, AccountFormField::name); }
    void setUsernameField(const QString& text) { setField(form_.username, text, AccountFormField::username); }
    void setPasswordField(const QString& text) { setField(form_.password, text, AccountFormField::password); }
    void setServerUrlField(const QString& text) { setField(form_.serverUrl, text, AccountFormField::serverUrl); }
    void setM3uUrlField(const QString& text) { setField(form_.m3uUrl, text, AccountFormField::m3uUrl); }

    QString inputModeName() const { return accountInputModeName(inputMode_); }
    QString formKind() const;
    QString status() const;
    bool isPageBusy() const { return accountsState().isBusy(); }
    bool isEditing() const { return accountsState().editing().has_value(); }
    bool hasAccounts() const { return !accountsState().accounts().empty(); }
    AccountListModel* accounts() { return &accounts_; }
    bool isAddPage() const { return addPage_; }
    QString fieldError() const { return accountFormFieldName(fieldError_); }
    QString fieldErrorText() const { return fieldErrorText_; }

Q_SIGNALS:
    void fieldsChanged();
    void inputModeChanged();
    void formKindChanged();
    void stateChanged();
    void fieldErrorChanged();
    // A snack bar for the page: tone "danger" or "success".
    void snackRequested(const QString& text, const QString& tone);

private:
    void onAccountsState();
    void showErrorSnackBar(const QString& text);
    void showSuccessSnackBar(const QString& text);
    void setField(QString& field, const QString& text, AccountFormField which);
    void fillForm(const ProviderAccount& account);
    void setFieldError(AccountFormField field, const QString& text);
    void refreshCards();
    void loadPanelInfo();
    void setFormKind();
    std::optional<ProviderAccount> accountById(const QString& accountId) const;
    void startTask(QCoro::Task<> task) { tasks_.start(std::move(task)); }

    std::shared_ptr<AccountsController> providedController_;
    std::shared_ptr<AccountsController> accountsController_;
    std::shared_ptr<PanelInfoController> panelInfo_;
    std::shared_ptr<Translator> translator_;
    std::shared_ptr<SessionSignOut> signOut_;
    std::shared_ptr<Clock> clock_;
    bool addPage_ = false;
    AccountFormInput form_;
    AccountInputMode inputMode_ = AccountInputMode::manual;
    QString formKind_ = QStringLiteral("panel");
    AccountFormField fieldError_ = AccountFormField::none;
    QString fieldErrorText_;
    bool busy_ = false;
    bool mounted_ = false;
    std::optional<QString> editingId_;
    AccountListModel accounts_;
    QMetaObject::Connection stateSubscription_;
    QMetaObject::Connection panelSubscription_;
    QMetaObject::Connection localeSubscription_;
    // The accounts page that opened this add-account page, and the message
    // the add page left for it when it closed after saving.
    QPointer<AccountsScreen> opener_;
    std::optional<QString> messageFromAddPage_;
    TaskTracker tasks_;
};

// The routes' entries: each page bound to a new screen and a new
// AccountsController; the add-account page's controller starts loading at once.
RouteEntry accountManagementRoute();
RouteEntry addAccountRoute();

} // namespace tavelin

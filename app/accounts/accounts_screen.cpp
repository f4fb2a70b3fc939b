/*
 * Drives the accounts page and the add-account page from one class, turning user actions into
 * coroutine tasks on an AccountsController and turning its states into cards, form fields and
 * snack bars. onStart takes the controller, subscribes to its changes and starts loading; onStop
 * unsubscribes and closes it, and both must run on the same screen once. Tasks started by an
 * action may outlive the page, so they hold the controller themselves and look at the screen
 * through a QPointer after waiting. The two pages meet in openAddAccountTask: the add page
 * receives its opener as a route parameter and leaves a message there before closing.
 */
#include "app/accounts/accounts_screen.h"

#include "app/accounts/accounts_controller.h"
#include "app/accounts/session_sign_out.h"
#include "app/core/detached_task.h"
#include "app/core/errors.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/providers/accounts/account_use_cases.h"
#include "app/providers/lineinfo/panel_info_controller.h"

namespace tavelin {
namespace {

const QUrl kConfirmDialog(QStringLiteral("qrc:/qt/qml/Tavelin/Accounts/qml/AccountConfirmDialog.qml"));
// The parameter name shared by openAddAccountTask, which passes the opening screen under it, and
// onStart, which reads it back.
const QString kOpener = QStringLiteral("opener");

// The work below holds what it needs: the page and its screen may go while
// it runs (selecting an account replaces the page with home).
QCoro::Task<> loadAccountsOf(std::shared_ptr<AccountsController> controller)
{
    auto loading = controller->loadAccounts();
    co_await std::move(loading);
}

// Both arguments are taken by value so that they live in the coroutine's frame. A reference to the
// account's endpoint would dangle once a new state replaced the list it came from.
QCoro::Task<> loadPanelInfoOf(std::shared_ptr<PanelInfoController> panelInfo, ProviderEndpoint endpoint)
{
    auto loading = panelInfo->load(std::move(endpoint));
    co_await std::move(loading);
}

QCoro::Task<> signOutWith(std::shared_ptr<SessionSignOut> signOut)
{
    auto signingOut = signOut->signOut();
    co_await std::move(signingOut);
}

} // namespace

AccountsScreen::AccountsScreen(bool addPage, QObject* parent) : AccountsScreen(ServiceLocator::instance().get<AccountsController>(), addPage, parent) {}

// The page's controller comes from the caller and the other services from the container. It waits
// in providedController_ until onStart takes it over.
AccountsScreen::AccountsScreen(std::shared_ptr<AccountsController> accountsController, bool addPage, QObject* parent)
    : ScreenController(parent)
    , providedController_(std::move(accountsController))
    , panelInfo_(ServiceLocator::instance().get<PanelInfoController>())
    , translator_(ServiceLocator::instance().get<Translator>())
    , signOut_(ServiceLocator::instance().get<SessionSignOut>())
    , clock_(systemClock())
    , addPage_(addPage)
{
}

// Takes its collaborators from the caller instead of the container. The feature switches are the
// exception: buildDraft and setInputMode still read them from FeatureFlags::instance().
AccountsScreen::AccountsScreen(std::shared_ptr<AccountsController> accountsController, std::shared_ptr<PanelInfoController> panelInfo,
    std::shared_ptr<Translator> translator, std::shared_ptr<SessionSignOut> signOut, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, bool addPage, std::shared_ptr<Clock> clock,
    QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent)
    , providedController_(std::move(accountsController))
    , panelInfo_(std::move(panelInfo))
    , translator_(std::move(translator))
    , signOut_(std::move(signOut))
    , clock_(std::move(clock))
    , addPage_(addPage)
{
}

// Covers a screen destroyed without onStop. After onStop these calls do nothing, since
// disconnecting a connection that is already gone has no effect.
AccountsScreen::~AccountsScreen()
{
    QObject::disconnect(stateSubscription_);
    QObject::disconnect(panelSubscription_);
    QObject::disconnect(localeSubscription_);
}

// Readable at any point of the screen's life: before onStart it answers from the provided
// controller, afterwards from the active one, also once that is closed. The static initial state
// gives the returned reference something to point to when there is neither.
const AccountsState& AccountsScreen::accountsState() const
{
    static const AccountsState initial = AccountsInitial{};
    if (accountsController_) return accountsController_->state();
    return providedController_ ? providedController_->state() : initial;
}

void AccountsScreen::onStart()
{
    ScreenController::onStart();
    markActive();
    // A second start must stop here. providedController_ is empty after the first one, so the move
    // below would replace the running controller with null.
    if (accountsController_) throw StateError(QStringLiteral("Field 'accountsController' has already been initialized."));
    accountsController_ = std::move(providedController_);
    mounted_ = true;
    if (addPage_) {
        // A missing parameter, or an object that is not an AccountsScreen, gives null.
        // onAccountsState then shows the saved message on the add page itself.
        opener_ = qobject_cast<AccountsScreen*>(params().toMap().value(kOpener).value<QObject*>());
    }
    // Connected before loading starts: a QCoro task runs at once up to its first suspension, so a
    // state published in that stretch would otherwise be missed.
    stateSubscription_ = connect(accountsController_.get(), &StateHolderBase::stateChanged, this, &AccountsScreen::onAccountsState);
    panelSubscription_ = connect(panelInfo_.get(), &StateHolderBase::stateChanged, this, &AccountsScreen::refreshCards);
    // The cards' line status is text in the interface language.
    localeSubscription_ = connect(translator_.get(), &Translator::localeChanged, this, &AccountsScreen::refreshCards);
    startTask(loadAccountsOf(accountsController_));
    // The controller may already hold accounts, as the add page's starts loading before this
    // screen exists. Those states came before the connection above, so their panel info and cards
    // are brought up here.
    loadPanelInfo();
    refreshCards();
}

void AccountsScreen::onStop()
{
    // Cleared first, so that tasks resuming later and the snack bar methods see a stopped page and
    // neither show messages nor navigate.
    mounted_ = false;
    QObject::disconnect(stateSubscription_);
    QObject::disconnect(panelSubscription_);
    QObject::disconnect(localeSubscription_);
    // Whatever the page started may still finish; it shows nothing now.
    if (accountsController_) accountsController_->close();
    ScreenController::onStop();
}

// Runs on each new controller state. The form and cards are brought in line before stateChanged
// tells QML, and the message or the closing of the page comes last.
void AccountsScreen::onAccountsState()
{
    const AccountsState& state = accountsState();
    loadPanelInfo();

    // An account that comes into the form without the edit button (a saved
    // account whose content did not load) brings its data with it, so the
    // next submit updates what is shown.
    if (const std::optional<ProviderAccount> editing = state.editing()) {
        // Filled only when the edited account changes. While further states carry the same id, for
        // example a failure after submit, the text the user has typed stays.
        if (editing->id() != editingId_) fillForm(*editing);
        editingId_ = editing->id();
    } else {
        // Forgetting the id lets a later edit of the same account fill the form again.
        editingId_.reset();
    }
    setFormKind();
    refreshCards();
    Q_EMIT stateChanged();

    if (const auto* updated = state.as<AccountsUpdated>()) {
        if (addPage_) {
            // The add page closes itself; its message goes to the page that
            // opened it, which is shown again.
            if (opener_) {
                // Stored, not shown: the opener's openAddAccountTask picks it up when its push
                // resumes. This has to happen before goBack.
                opener_->messageFromAddPage_ = updated->message;
            } else {
                showSuccessSnackBar(updated->message);
            }
            if (mounted_) goBack();
            return;
        }
        showSuccessSnackBar(updated->message);
    } else if (const auto* failure = state.as<AccountsFailure>()) {
        showErrorSnackBar(failure->message);
    }
}

void AccountsScreen::showErrorSnackBar(const QString& text)
{
    if (mounted_) Q_EMIT snackRequested(text, QStringLiteral("danger"));
}

void AccountsScreen::showSuccessSnackBar(const QString& text)
{
    if (mounted_) Q_EMIT snackRequested(text, QStringLiteral("success"));
}

// Called for every state, so it asks again for accounts whose info was requested before and relies
// on the controller to skip them.
void AccountsScreen::loadPanelInfo()
{
    // The controller itself skips playlists, portals, recent loads and loads
    // under way.
    for (const ProviderAccount& account : accountsState().accounts()) {
        startTask(loadPanelInfoOf(panelInfo_, account.endpoint()));
    }
}

// Rebuilds all rows from the current state, and so serves account, panel info and language changes
// alike.
void AccountsScreen::refreshCards()
{
    const std::vector<ProviderAccount>& list = accountsState().accounts();
    const std::optional<ProviderAccount> active = selectedAccountOf(list);
    const QMap<QString, ServerInfo>& infos = panelInfo_->state().infos;
    // Read once, so that the status lines of all cards are worked out against the same moment.
    const Instant now = clock_->now();
    std::vector<AccountCardRow> rows;
    rows.reserve(list.size());
    for (const ProviderAccount& account : list) {
        AccountCardRow row;
        row.accountId = account.id();
        row.name = account.name();
        row.username = account.endpoint().username();
        row.address = accountCardAddress(account.endpoint().url());
        row.sourceType = accountSourceTypeName(account.endpoint().sourceType());
        row.active = active && active->id() == account.id();
        // Only xtream accounts get info lines, looked up by the endpoint's account key. While no
        // info has arrived the row keeps its default, and the panel subscription refreshes the
        // cards when it does.
        if (account.endpoint().sourceType() == AccountSourceType::xtream) {
            const auto info = infos.constFind(account.endpoint().accountKey());
            if (info != infos.constEnd()) row.panelInfo = accountPanelInfoLines(*info, now, *translator_);
        }
        rows.push_back(std::move(row));
    }
    accounts_.show(std::move(rows));
}

// Looks in the current state, so an id from a card that has since left the list finds nothing and
// the action that asked does nothing.
std::optional<ProviderAccount> AccountsScreen::accountById(const QString& accountId) const
{
    return AccountsController::findById(accountId, accountsState().accounts());
}

QString AccountsScreen::status() const
{
    const AccountsState& state = accountsState();
    if (state.is<AccountsLoading>()) return QStringLiteral("loading");
    if (state.is<AccountsLoaded>()) return QStringLiteral("loaded");
    if (state.is<AccountsFailure>()) return QStringLiteral("failure");
    if (state.is<AccountsUpdated>()) return QStringLiteral("updated");
    return QStringLiteral("initial");
}

QString AccountsScreen::formKind() const
{
    return formKind_;
}

// An edited account decides before the input mode does. With the mode at m3u, editing a portal
// still gives "portal"; an edited xtream account keeps "panel"; "paste" needs m3u mode and no
// edit.
void AccountsScreen::setFormKind()
{
    QString kind = QStringLiteral("panel");
    if (const std::optional<ProviderAccount> editing = accountsState().editing()) {
        if (editing->endpoint().sourceType() == AccountSourceType::m3u) kind = QStringLiteral("playlist");
        if (editing->endpoint().sourceType() == AccountSourceType::stalker) kind = QStringLiteral("portal");
    } else if (inputMode_ == AccountInputMode::m3u) {
        kind = QStringLiteral("paste");
    }
    if (kind == formKind_) return;
    formKind_ = kind;
    Q_EMIT formKindChanged();
}

void AccountsScreen::setField(QString& field, const QString& text, AccountFormField which)
{
    // Unchanged text ends here, which keeps a QML binding that writes back the value it just read
    // from going round in circles.
    if (field == text) return;
    field = text;
    // Typing clears the error of its own field alone: with an error on serverUrl, a change to the
    // username leaves it standing.
    if (fieldError_ == which) setFieldError(AccountFormField::none, QString());
    Q_EMIT fieldsChanged();
}

void AccountsScreen::setFieldError(AccountFormField field, const QString& text)
{
    if (fieldError_ == field && fieldErrorText_ == text) return;
    fieldError_ = field;
    fieldErrorText_ = text;
    Q_EMIT fieldErrorChanged();
}

// A saved account's address goes into serverUrl whatever its source type, so the paste field is
// emptied. Neither the input mode nor editingId_ changes here; callers set those.
void AccountsScreen::fillForm(const ProviderAccount& account)
{
    form_.name = account.name();
    form_.username = account.endpoint().username();
    form_.password = account.endpoint().password();
    form_.serverUrl = account.endpoint().url();
    form_.m3uUrl.clear();
    setFieldError(AccountFormField::none, QString());
    Q_EMIT fieldsChanged();
}

// The page's actions.

void AccountsScreen::selectAndOpenHome(const QString& accountId)
{
    if (const std::optional<ProviderAccount> account = accountById(accountId)) startTask(selectAndOpenHome(*account));
}

QCoro::Task<> AccountsScreen::selectAndOpenHome(ProviderAccount account)
{
    // busy_ is shared with deleteWithConfirmation, so nothing is selected while a delete is being
    // confirmed or carried out.
    if (!mounted_ || busy_) co_return;
    busy_ = true;
    // Past the co_await the screen may be destroyed, so no member may be touched before self is
    // checked. The local controller pointer keeps the controller alive until the selection
    // completes.
    QPointer<AccountsScreen> self(this);
    std::shared_ptr<AccountsController> controller = accountsController_;
    bool selected = false;
    try {
        auto selecting = controller->selectAccount(std::move(account));
        selected = co_await std::move(selecting);
    } catch (...) {
        // Released on failure too, or the page would refuse every later selection and deletion.
        // The exception then goes on to the task's owner.
        if (self) busy_ = false;
        throw;
    }
    if (!self) co_return;
    busy_ = false;
    // A page stopped in the meantime must not pull the user away from where they have gone.
    if (selected && mounted_) navigation().goAsRootRoute(QStringLiteral("home"));
}

void AccountsScreen::deleteWithConfirmation(const QString& accountId)
{
    if (const std::optional<ProviderAccount> account = accountById(accountId)) startTask(deleteWithConfirmation(*account));
}

QCoro::Task<> AccountsScreen::deleteWithConfirmation(ProviderAccount account)
{
    if (busy_) co_return;
    // Taken before the dialog opens, so a second tap cannot open a second dialog.
    busy_ = true;
    QPointer<AccountsScreen> self(this);
    std::shared_ptr<AccountsController> controller = accountsController_;
    try {
        const QVariantMap dialog{
            {QStringLiteral("title"), translator_->t(messageKey(u"dialog_delete_account_title"))},
            {QStringLiteral("message"),
                translator_->t(messageKey(u"dialog_delete_account_description"), {{QStringLiteral("accountName"), account.name()}})},
            {QStringLiteral("cancelLabel"), translator_->t(messageKey(u"button_cancel"))},
            {QStringLiteral("confirmLabel"), translator_->t(messageKey(u"button_delete"))},
            {QStringLiteral("destructive"), true},
        };
        auto asking = dialogs().showTintedDialog(kConfirmDialog, dialog);
        const std::optional<QVariant> answer = co_await std::move(asking);
        // A page that has gone meanwhile answers no.
        const bool confirmed = self && mounted_ && answer && answer->toBool();
        if (confirmed) {
            // Once confirmed, the deletion needs just the local controller and the account copy,
            // so it completes even if the page goes away during it.
            auto deleting = controller->deleteAccount(account.id());
            co_await std::move(deleting);
        }
    } catch (...) {
        if (self) busy_ = false;
        throw;
    }
    if (self) busy_ = false;
}

void AccountsScreen::confirmSignOut()
{
    startTask(confirmSignOutTask());
}

QCoro::Task<> AccountsScreen::confirmSignOutTask()
{
    QPointer<AccountsScreen> self(this);
    const QVariantMap dialog{
        {QStringLiteral("title"), translator_->t(messageKey(u"dialog_logout_title"))},
        {QStringLiteral("message"), translator_->t(messageKey(u"dialog_logout_description"))},
        {QStringLiteral("cancelLabel"), translator_->t(messageKey(u"button_cancel"))},
        {QStringLiteral("confirmLabel"), translator_->t(messageKey(u"dialog_logout_title"))},
        {QStringLiteral("destructive"), false},
    };
    auto asking = dialogs().showTintedDialog(kConfirmDialog, dialog);
    const std::optional<QVariant> answer = co_await std::move(asking);
    // A dialog closed without an answer counts as no.
    if (!self || !answer || !answer->toBool()) co_return;
    // The sign-out runs on without the page, which login replaces.
    startDetached(signOutWith(signOut_));
    // Login opens without waiting for the sign-out to finish.
    navigation().goAsRootRoute(QStringLiteral("login"));
}

bool AccountsScreen::isSupportOffered() const { return navigation().hasRoute(kSupportRoute); }

void AccountsScreen::openSupport()
{
    if (isSupportOffered()) navigation().pushRoute(kSupportRoute);
}

void AccountsScreen::openAddAccount()
{
    startTask(openAddAccountTask());
}

QCoro::Task<> AccountsScreen::openAddAccountTask()
{
    if (!mounted_) co_return;
    clearForm();
    QPointer<AccountsScreen> self(this);
    std::shared_ptr<AccountsController> controller = accountsController_;
    // Resumes when the add page has closed. This screen goes along as the opener, which the add
    // page holds in a QPointer.
    auto pushing = navigation().push(kAddRoute, QVariantMap{{kOpener, QVariant::fromValue<QObject*>(this)}});
    co_await std::move(pushing);
    if (!self || !mounted_) co_return;
    if (messageFromAddPage_) {
        showSuccessSnackBar(*messageFromAddPage_);
        // Reset so that the next visit to the add page, if left without saving, does not show the
        // old message again.
        messageFromAddPage_.reset();
    }
    // The add page saved through its own controller, so this page's list learns of the new account
    // by loading again.
    auto loading = controller->loadAccounts();
    co_await std::move(loading);
}

void AccountsScreen::submit()
{
    startTask(submitTask());
}

QCoro::Task<> AccountsScreen::submitTask()
{
    // One save at a time: the busy page takes no second submit.
    if (!mounted_ || accountsState().isBusy()) co_return;
    // The draft is a copy made before the first wait, so typing during the save does not change
    // what is saved.
    const std::optional<AccountDraft> draft = buildDraft();
    if (!draft) co_return;
    QPointer<AccountsScreen> self(this);
    std::shared_ptr<AccountsController> controller = accountsController_;
    // The controller's state, not editingId_, decides between updating a saved account and adding
    // a new one.
    if (const std::optional<ProviderAccount> editing = controller->state().editing()) {
        auto updating = controller->updateAccount(editing->id(), draft->name, draft->username, draft->password, draft->url, draft->sourceType);
        co_await std::move(updating);
    } else {
        auto adding = controller->addAccount(draft->name, draft->username, draft->password, draft->url, draft->sourceType);
        co_await std::move(adding);
    }
    // After a failure the input stays for the user to correct and submit again.
    if (self && controller->state().is<AccountsUpdated>()) clearForm();
}

std::optional<AccountDraft> AccountsScreen::buildDraft()
{
    std::optional<AccountSourceType> editingKind;
    // When an account is edited, its source type goes to the form rules along with the input mode;
    // without an edit editingKind stays empty.
    if (const std::optional<ProviderAccount> editing = accountsState().editing()) editingKind = editing->endpoint().sourceType();
    AccountFormInput input = form_;
    // form_ does not follow the current mode, which lives in inputMode_, so the copy gets it here.
    input.mode = inputMode_;
    const AccountFormOutcome outcome = buildAccountDraft(input, editingKind, FeatureFlags::instance().stalkerMagEnabled());
    if (outcome.messageKey) {
        const QString text = translator_->t(*outcome.messageKey);
        setFieldError(outcome.field, text);
        showErrorSnackBar(text);
        return std::nullopt;
    }
    setFieldError(AccountFormField::none, QString());
    return outcome.draft;
}

bool AccountsScreen::checkManualFields()
{
    // The namespace is needed: inside the class the plain name finds this method, which hides the
    // free function. A refusal is expected to carry a message key, as it is dereferenced below.
    const std::optional<AccountFormOutcome> refused = tavelin::checkManualFields(form_);
    if (!refused) return true;
    const QString text = translator_->t(*refused->messageKey);
    setFieldError(refused->field, text);
    showErrorSnackBar(text);
    return false;
}

void AccountsScreen::startEdit(const QString& accountId)
{
    if (const std::optional<ProviderAccount> account = accountById(accountId)) startEdit(*account);
}

void AccountsScreen::startEdit(const ProviderAccount& account)
{
    if (!accountsController_) return;
    setInputMode(AccountInputMode::manual);
    fillForm(account);
    // Set before startEditing, so that onAccountsState finds the id already known and does not
    // fill the form a second time.
    editingId_ = account.id();
    accountsController_->startEditing(account);
}

void AccountsScreen::cancelEdit()
{
    clearForm();
    if (accountsController_) accountsController_->stopEditing();
}

// Empties the inputs and nothing more; an edit under way in the controller is ended by cancelEdit.
void AccountsScreen::clearForm()
{
    // Noted before the reset, so that fieldsChanged is sent only if there was text to remove.
    const bool hadText = !form_.name.isEmpty() || !form_.username.isEmpty() || !form_.password.isEmpty() || !form_.serverUrl.isEmpty()
        || !form_.m3uUrl.isEmpty();
    form_ = AccountFormInput{};
    setInputMode(AccountInputMode::manual);
    setFieldError(AccountFormField::none, QString());
    if (hadText) Q_EMIT fieldsChanged();
}

void AccountsScreen::setInputMode(const QString& mode)
{
    setInputMode(accountInputModeFromName(mode));
}

void AccountsScreen::setInputMode(AccountInputMode mode)
{
    // Without the playlist switch the form stays manual.
    if (mode == AccountInputMode::m3u && !FeatureFlags::instance().m3uModeEnabled()) mode = AccountInputMode::manual;
    // Compared after the switch has been applied: asking for m3u on a manual form with the switch
    // off ends as manual, and no change is signalled.
    if (mode != inputMode_) {
        inputMode_ = mode;
        setFieldError(AccountFormField::none, QString());
        Q_EMIT inputModeChanged();
    }
    // Runs even when the mode is unchanged, because the form kind also depends on the account
    // being edited. It signals only a real change.
    setFormKind();
}

RouteEntry accountManagementRoute()
{
    return appRoute(AccountsScreen::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Accounts/qml/AccountManagementPage.qml")),
        [] { return std::make_unique<AccountsScreen>(false); });
}

RouteEntry addAccountRoute()
{
    return appRoute(AccountsScreen::kAddRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Accounts/qml/AddAccountPage.qml")), [] {
        // The page's controller starts loading as soon as it exists.
        std::shared_ptr<AccountsController> controller = ServiceLocator::instance().get<AccountsController>();
        // Detached because there is no screen yet whose tracker could hold the task. The screen
        // below gets this same controller; one fetched anew from the container would not have the
        // load under way.
        startDetached(loadAccountsOf(controller));
        return std::make_unique<AccountsScreen>(controller, true);
    });
}

} // namespace tavelin

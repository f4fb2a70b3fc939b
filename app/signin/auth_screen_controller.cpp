/*
 * Connects a sign-in page to its AuthController and turns the controller's states into dialogs and
 * navigation. onStart() subscribes follow() to the states, startRequest() lets one request run at
 * a time, and onStop() ends the subscription and closes the holder. After a sign-in enterAccount()
 * first waits for the guest-data prompt, if there is guest data, and then changes the route.
 */
#include "app/signin/auth_screen_controller.h"

#include "app/core/detached_task.h"
#include "app/core/service_locator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/message_dialog.h"
#include "app/signin/guest_migration_prompt.h"

#include <QPointer>
#include <QVariantMap>

namespace tavelin {
namespace {

// A static inside a function is built on first use, so the order in which files initialise their
// globals does not matter.
AuthScreenController::SnackSink& windowSnacks()
{
    static AuthScreenController::SnackSink snacks;
    return snacks;
}

// The parameters live in the coroutine's frame, so the dialog service stays alive while the dialog
// is open, even if the page goes.
QCoro::Task<> showDialog(std::shared_ptr<DialogService> dialogs, QVariantMap properties)
{
    auto showing = dialogs->showTintedDialog(messageDialogComponent(), std::move(properties));
    (void)co_await std::move(showing);
}

} // namespace

void AuthScreenController::setWindowSnacks(SnackSink snacks) { windowSnacks() = std::move(snacks); }

// The message has to outlive the page, which may be replaced right after it
// is shown: it goes to the window's snack bar.
void AuthScreenController::showWindowSnack(const QString& key)
{
    if (windowSnacks()) windowSnacks()(key);
}

AuthScreenController::AuthScreenController(QObject* parent)
    : ScreenController(parent)
    , snacks_(showWindowSnack)
    , dialogs_(ServiceLocator::instance().get<DialogService>())
    , auth_(ServiceLocator::instance().get<AuthController>())
{
}

// The dialog service is copied for the base class and only then moved into the member, since bases
// are initialised before members. authSource is called once and must not return null.
AuthScreenController::AuthScreenController(AuthSource authSource, SnackSink snacks, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), dialogs, parent)
    , snacks_(std::move(snacks))
    , dialogs_(std::move(dialogs))
    , auth_(authSource())
{
}

AuthScreenController::~AuthScreenController()
{
    // Disconnected first, so that closing the holder cannot run follow() during destruction.
    QObject::disconnect(subscription_);
    auth_->close();
}

void AuthScreenController::onStart()
{
    ScreenController::onStart();
    // Drops the connection of an earlier start; with two, follow() would run twice for one state
    // and show a failure in two dialogs.
    QObject::disconnect(subscription_);
    subscription_ = connect(auth_.get(), &StateHolderBase::stateChanged, this, &AuthScreenController::follow);
    Q_EMIT formChanged();
}

void AuthScreenController::onStop()
{
    stopped_ = true;
    QObject::disconnect(subscription_);
    // A request still running finishes, but tells this page nothing more.
    auth_->close();
    ScreenController::onStop();
}

bool AuthScreenController::isBusy() const
{
    return std::holds_alternative<AuthLoading>(auth_->state());
}

bool AuthScreenController::startRequest(std::function<QCoro::Task<>(AuthController&)> request)
{
    if (stopped_ || isBusy()) return false;
    startDetached(request(*auth_));
    return true;
}

void AuthScreenController::updateField(QString& field, const QString& text)
{
    // An unchanged text emits nothing, so a field bound both ways does not echo its own change.
    if (field == text) return;
    field = text;
    Q_EMIT formChanged();
}

void AuthScreenController::signInWithApple()
{
    startRequest([](AuthController& auth) { return auth.signInWithApple(); });
}

void AuthScreenController::signInWithGoogle()
{
    startRequest([](AuthController& auth) { return auth.signInWithGoogle(); });
}

void AuthScreenController::showMessageDialog(const QString& titleKey, const QString& messageKey)
{
    startDetached(showDialog(dialogs_, {{QStringLiteral("objectName"), QStringLiteral("authMessageDialog")},
                                           {QStringLiteral("titleKey"), titleKey}, {QStringLiteral("messageKey"), messageKey}}));
}

void AuthScreenController::follow()
{
    Q_EMIT formChanged();
    const AuthState& state = auth_->state();
    if (const auto* signedIn = std::get_if<AuthAuthenticated>(&state)) {
        startDetached(enterAccount(signedIn->hasGuestData));
    } else if (const auto* failure = std::get_if<AuthFailure>(&state)) {
        // The form keeps what was typed.
        showMessageDialog(failure->titleKey, failure->messageKey);
    }
}

QCoro::Task<> AuthScreenController::enterAccount(bool hasGuestData)
{
    QPointer<AuthScreenController> self(this);
    if (hasGuestData) {
        GuestMigrationPromptPage page{[self] { return self && self->isOpen(); }, dialogs_, snacks_};
        auto prompt = showGuestMigrationPrompt(std::move(page), GuestDataOperations::of(auth_));
        co_await std::move(prompt);
        // The page may have gone during the prompt. Without guest data nothing is awaited, so self
        // is still set below.
        if (!self || !self->isOpen()) co_return;
    }
    // Both sign-in pages go: the accounts screen is the only route.
    self->navigation().goAsRootRoute(kAccountsRoute);
}

} // namespace tavelin

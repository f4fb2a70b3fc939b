/*
 * Drives the account deletion page: its actions become detached controller calls, and state
 * changes come back through onState as the changed signal. confirm sends nothing until the typed
 * code passes validation. On success the page goes to the login route once, if it is still
 * mounted, while the success message travels separately through the announcer set in the
 * constructor.
 */
#include "app/useraccount/delete_account_screen.h"

#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/signin/auth_form_rules.h"
#include "app/signin/auth_screen_controller.h"
#include "app/useraccount/verification_code_input.h"

namespace tavelin {
namespace {

std::unique_ptr<DeleteAccountController> containerController()
{
    auto& locator = ServiceLocator::instance();
    return std::make_unique<DeleteAccountController>(DeleteAccountController::UseCases{locator.get<GetCurrentUser>(),
                                                         locator.get<RequestAccountDeletionCode>(), locator.get<DeleteOwnAccount>(), locator.get<SignOut>()},
        systemScheduler());
}

} // namespace

DeleteAccountScreen::DeleteAccountScreen(QObject* parent)
    : DeleteAccountScreen(containerController(), AuthScreenController::showWindowSnack, ServiceLocator::instance().get<AppLogger>(),
          ServiceLocator::instance().get<NavigationService>(), ServiceLocator::instance().get<DialogService>(), parent)
{
}

DeleteAccountScreen::DeleteAccountScreen(std::unique_ptr<DeleteAccountController> controller, SnackSink snacks, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent), controller_(std::move(controller))
{
    // Only the sink itself goes into the announcer: it runs when this page may be gone.
    controller_->setSuccessAnnouncer([snacks = std::move(snacks)] {
        if (snacks) snacks(messageKey(u"message_account_deleted"));
    });
    connect(controller_.get(), &StateHolderBase::stateChanged, this, &DeleteAccountScreen::onState);
    startDetached(controller_->loadEmail());
}

DeleteAccountScreen::~DeleteAccountScreen() { controller_->close(); }

void DeleteAccountScreen::onStop()
{
    // Closing stops the publishing of states, not a running request: a deletion under way still
    // announces its success and signs out.
    controller_->close();
    ScreenController::onStop();
}

QString DeleteAccountScreen::errorLine() const
{
    const DeleteAccountState& s = state();
    // The first step shows a line only with status error. The code step shows any text, since a
    // rate-limited request arrives there as awaitingCode with a text. invalidCode is asked first
    // because the controller publishes it without one.
    if (!isCodeStep()) return s.status == DeleteAccountStatus::error && s.errorText ? deletionErrorKey(*s.errorText) : QString();
    if (s.status == DeleteAccountStatus::invalidCode) return messageKey(u"error_verification_code_invalid");
    return s.errorText ? deletionErrorKey(*s.errorText) : QString();
}

void DeleteAccountScreen::setCode(const QString& text)
{
    const QString kept = verificationCodeDigits(text);
    // Typing "12x" over "12" keeps "12": the stored code is unchanged, but the field still has to
    // be told to drop the letter.
    if (code_ == kept && kept == text) return;
    code_ = kept;
    // Also when nothing changed here: the field shows what was kept, not what was typed.
    Q_EMIT fieldsChanged();
}

void DeleteAccountScreen::sendCode()
{
    if (isBusy()) return;
    startDetached(controller_->sendCode());
}

void DeleteAccountScreen::confirm()
{
    if (isBusy()) return;
    // An empty string means the code passed; the signal goes out either way, so that an old error
    // disappears too.
    codeError_ = validateVerificationCode(code_).value_or(QString());
    Q_EMIT fieldsChanged();
    if (!codeError_.isEmpty()) return;
    startDetached(controller_->confirmDeletion(code_));
}

void DeleteAccountScreen::resend()
{
    if (isBusy()) return;
    startDetached(controller_->resendCode());
}

void DeleteAccountScreen::onState()
{
    Q_EMIT changed();
    if (state().status == DeleteAccountStatus::success && !leaving_) {
        // Set even when the page is not mounted, so a further change in the success state does not
        // navigate a second time.
        leaving_ = true;
        if (isMounted()) navigation().goAsRootRoute(kLoginRoute);
    }
}

RouteEntry deleteAccountRoute()
{
    return appRoute(DeleteAccountScreen::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/UserAccount/qml/DeleteAccountPage.qml")),
        [] { return std::make_unique<DeleteAccountScreen>(); });
}

} // namespace tavelin

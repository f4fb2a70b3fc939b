/*
 * Connects a settings switch to the consent controller that holds the real value. No copy is kept
 * here: reads go to the controller's state, and its change signal is passed on as enabledChanged.
 * Loading, saving and asking run as coroutines started through tasks_. Each holds its own share of
 * the controller, so closing the controller is how the destructor tells a pending question that
 * its switch has gone.
 */
#include "app/settings/analytics_consent_switch_model.h"

#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/message_dialog.h"
#include "app/kit/telemetry/analytics_consent_controller.h"

namespace tavelin {
namespace {

// Errors of the store reach the program's error reporting through the tracker.
QCoro::Task<> loadConsent(std::shared_ptr<AnalyticsConsentController> controller)
{
    // The controller is taken by value, so the coroutine's own copy keeps it alive until the load
    // has finished.
    co_await controller->load();
}

QCoro::Task<> changeConsent(std::shared_ptr<AnalyticsConsentController> controller, bool enabled)
{
    (void)co_await controller->setEnabled(enabled);
}

QCoro::Task<> askThenSwitchOff(std::shared_ptr<AnalyticsConsentController> controller, std::shared_ptr<DialogService> dialogs)
{
    const QVariantMap properties = confirmationDialogProperties(QStringLiteral("consentOffDialog"), messageKey(u"analytics_consent_disable_title"),
        messageKey(u"analytics_consent_subtitle"), messageKey(u"analytics_consent_disable_confirm"));
    auto asking = dialogs->showTintedDialog(messageDialogComponent(), properties);
    // The dialog may stay open for a long time, so the situation is checked afresh after it: no
    // answer or a refusal changes nothing, and neither does a consent that is already off by then.
    const std::optional<QVariant> answer = co_await std::move(asking);
    // A switch that went meanwhile has a closed controller.
    if (!answer || !answer->toBool() || controller->isClosed() || !controller->state()) co_return;
    (void)co_await controller->setEnabled(false);
}

} // namespace

// The form QML uses, as it needs no arguments; both services come from the container.
AnalyticsConsentSwitchModel::AnalyticsConsentSwitchModel(QObject* parent)
    : AnalyticsConsentSwitchModel(
          ServiceLocator::instance().get<AnalyticsConsentController>(), ServiceLocator::instance().get<DialogService>(), parent)
{
}

AnalyticsConsentSwitchModel::AnalyticsConsentSwitchModel(
    std::shared_ptr<AnalyticsConsentController> controller, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : QObject(parent), controller_(std::move(controller)), dialogs_(std::move(dialogs))
{
    // Connected before the load starts, so that a state change made by the load reaches the
    // switch.
    connect(controller_.get(), &StateHolderBase::stateChanged, this, &AnalyticsConsentSwitchModel::enabledChanged);
    connect(controller_.get(), &AnalyticsConsentController::saveFailed, this, &AnalyticsConsentSwitchModel::saveFailed);
    tasks_.start(loadConsent(controller_));
}

AnalyticsConsentSwitchModel::~AnalyticsConsentSwitchModel()
{
    controller_->close();
}

bool AnalyticsConsentSwitchModel::isEnabled() const
{
    return controller_->state();
}

void AnalyticsConsentSwitchModel::setEnabled(bool enabled)
{
    // Setting the value already held starts no save and opens no dialog.
    if (enabled == controller_->state()) return;
    if (compact_ && !enabled) {
        // Nothing is changed yet: the state is left on, and the coroutine turns it off only after
        // a confirmation.
        tasks_.start(askThenSwitchOff(controller_, dialogs_));
        return;
    }
    tasks_.start(changeConsent(controller_, enabled));
}

} // namespace tavelin

#include "app/settings/analytics_consent_switch_model.h"

#include "app/core/service_locator.h"
#include "app/kit/telemetry/analytics_consent_controller.h"

namespace tavelin {
namespace {

// Errors of the store reach the program's error reporting through the tracker.
QCoro::Task<> loadConsent(std::shared_ptr<AnalyticsConsentController> controller)
{
    co_await controller->load();
}

QCoro::Task<> changeConsent(std::shared_ptr<AnalyticsConsentController> controller, bool enabled)
{
    (void)co_await controller->setEnabled(enabled);
}

} // namespace

AnalyticsConsentSwitchModel::AnalyticsConsentSwitchModel(QObject* parent)
    : AnalyticsConsentSwitchModel(ServiceLocator::instance().get<AnalyticsConsentController>(), parent)
{
}

AnalyticsConsentSwitchModel::AnalyticsConsentSwitchModel(std::shared_ptr<AnalyticsConsentController> controller, QObject* parent)
    : QObject(parent), controller_(std::move(controller))
{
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
    if (enabled == controller_->state()) return;
    tasks_.start(changeConsent(controller_, enabled));
}

} // namespace tavelin

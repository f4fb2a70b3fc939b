#include "app/kit/telemetry/analytics_consent_controller.h"

#include "app/core/errors.h"
#include "app/core/secure_key_value_store.h"
#include "app/kit/telemetry/analytics_consent.h"
#include "app/kit/telemetry/analytics_service.h"

#include <QPointer>

namespace tavelin {
namespace {

// Needs nothing of the controller, which may go while a switch is saved.
QCoro::Task<> applyConsent(std::shared_ptr<AnalyticsService> analytics, std::function<bool()> remoteSwitch, bool consent)
{
    co_await analytics->setAnalyticsCollectionEnabled(consent && remoteSwitch());
}

} // namespace

AnalyticsConsentController::AnalyticsConsentController(std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<CrashReporter> crashReporter,
    std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<AppLogger> logger, std::function<bool()> remoteAnalyticsSwitch, QObject* parent)
    : StateHolder(true, parent)
    , analytics_(std::move(analytics))
    , crashReporter_(std::move(crashReporter))
    , store_(std::move(store))
    , logger_(std::move(logger))
    , remoteAnalyticsSwitch_(std::move(remoteAnalyticsSwitch))
{
}

QCoro::Task<> AnalyticsConsentController::load()
{
    const QPointer<AnalyticsConsentController> self(this);
    const std::shared_ptr<SecureKeyValueStore> store = store_;
    const int choicesBefore = choices_;
    const bool consent = co_await readAnalyticsConsent(*store);
    // A choice made while the stored one was read is newer than what was
    // read, and is in effect already.
    if (!self || choices_ != choicesBefore) co_return;
    emitIfOpen<bool>(*this, consent);
    co_await apply(consent);
}

QCoro::Task<> AnalyticsConsentController::apply(bool consent)
{
    return applyConsent(analytics_, remoteAnalyticsSwitch_, consent);
}

QCoro::Task<bool> AnalyticsConsentController::setEnabled(bool enabled)
{
    const QPointer<AnalyticsConsentController> self(this);
    ++choices_;
    const bool previous = state();
    const std::shared_ptr<SecureKeyValueStore> store = store_;
    const std::shared_ptr<CrashReporter> crashReporter = crashReporter_;
    const std::shared_ptr<AppLogger> logger = logger_;
    const std::shared_ptr<AnalyticsService> analytics = analytics_;
    const std::function<bool()> remoteSwitch = remoteAnalyticsSwitch_;
    emitIfOpen<bool>(*this, enabled);
    // Collection follows the switch before anything is written, so a
    // refused consent takes effect even while the keychain is slow to answer.
    co_await applyConsent(analytics, remoteSwitch, enabled);
    crashReporter->setCollectionEnabled(enabled);
    QString failure;
    try {
        co_await writeAnalyticsConsent(*store, enabled);
        co_return true;
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    logger->logError(QStringLiteral("The analytics consent could not be saved: ") + failure, QStringLiteral("AnalyticsConsentController"));
    // The stored choice is still the previous one, and so is what applies.
    co_await applyConsent(analytics, remoteSwitch, previous);
    crashReporter->setCollectionEnabled(previous);
    if (!self) co_return false;
    emitIfOpen<bool>(*this, previous);
    Q_EMIT saveFailed();
    co_return false;
}

} // namespace tavelin

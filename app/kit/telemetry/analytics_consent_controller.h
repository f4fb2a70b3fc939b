#pragma once

#include "app/core/app_logger.h"
#include "app/core/crash_reporter.h"
#include "app/core/state_holder.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tavelin {

class AnalyticsService;
class SecureKeyValueStore;

// One consent switch: its state is the consent the switch shows, true until
// the stored one has been read. What it shows is always what is in effect:
// collection is switched before the choice is written, and put back with
// the switch when the write fails.
class AnalyticsConsentController : public StateHolder<bool> {
    Q_OBJECT
public:
    // remoteAnalyticsSwitch: the service's switch for analytics, read at
    // each apply; crash collection follows the consent alone.
    AnalyticsConsentController(std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<CrashReporter> crashReporter,
        std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<AppLogger> logger, std::function<bool()> remoteAnalyticsSwitch,
        QObject* parent = nullptr);

    // Reads the stored consent, shows it and applies it to analytics, unless
    // the user has switched meanwhile. A failure of the store reaches the
    // caller and leaves the state as it was.
    QCoro::Task<> load();
    // Analytics collection on only with consent and the remote switch on.
    QCoro::Task<> apply(bool consent);
    // Shows the new value, switches analytics and crash collection, then
    // keeps the choice. False when it could not be kept: the switch and
    // collection are back as they were, and saveFailed() has been emitted.
    QCoro::Task<bool> setEnabled(bool enabled);

Q_SIGNALS:
    void saveFailed();

private:
    std::shared_ptr<AnalyticsService> analytics_;
    std::shared_ptr<CrashReporter> crashReporter_;
    std::shared_ptr<SecureKeyValueStore> store_;
    std::shared_ptr<AppLogger> logger_;
    std::function<bool()> remoteAnalyticsSwitch_;
    // The user's switches so far.
    int choices_ = 0;
};

} // namespace tavelin

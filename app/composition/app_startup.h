#pragma once

#include "app/core/clock.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace tavelin {

class AnalyticsService;
class CrashReporter;
class ServiceLocator;

// The steps of the program's start-up. startApp and bootstrapApp run them in
// their fixed order; each step is one call into the program's services.
class StartupSteps {
public:
    virtual ~StartupSteps() = default;

    virtual void ensureToolkitBinding() = 0;
    virtual void initWindowManager() = 0;
    virtual void initializeFlavor() = 0;

    virtual void initMediaEngine() = 0;
    virtual void configureServices() = 0;
    virtual QCoro::Task<std::shared_ptr<CrashReporter>> setUpCrashReporting() = 0;
    virtual QCoro::Task<> initLocalization() = 0;
    virtual QCoro::Task<> initBackendClient() = 0;
    virtual QCoro::Task<> initDateFormats() = 0;
    // The route table and the watcher that sends a signed-out user to "login".
    virtual void registerRoutes() = 0;
    virtual QCoro::Task<> readPackageInfo() = 0;
    // Restores the cached runtime configuration; its refresh runs on.
    virtual QCoro::Task<> startAppGate() = 0;
    virtual void applyRemoteConfig() = 0;
    virtual QCoro::Task<std::shared_ptr<AnalyticsService>> startAnalyticsSession() = 0;
    // Started without waiting.
    virtual void setCrashContextKeys(std::shared_ptr<CrashReporter> reporter) = 0;
    virtual void registerHangWatchdogHandler(std::shared_ptr<CrashReporter> reporter) = 0;
    virtual void registerLifecycleObserver() = 0;

    virtual QCoro::Task<QString> resolveInitialRoute() = 0;
};

// Brings every start-up service up, in this order: the media engine, the
// registrations, then crash reporting, localisation, the backend client and
// the date formats at once; the routes, the package information, the cached
// runtime configuration and its switches, the analytics session (no-op
// analytics when it cannot start, registered as the one AnalyticsService),
// the crash context keys, the hang-watchdog handler and the lifecycle
// observer, and finally the event "app_cold_start" with the whole
// milliseconds since the start. A step without a fallback that fails ends it
// with that failure.
QCoro::Task<> bootstrapApp(StartupSteps& steps, ServiceLocator& locator, std::shared_ptr<Clock> clock);

// The app's main: the toolkit binding, the window manager, the flavour,
// bootstrapApp, and the initial route, which it returns.
QCoro::Task<QString> startApp(StartupSteps& steps, ServiceLocator& locator, std::shared_ptr<Clock> clock);

} // namespace tavelin

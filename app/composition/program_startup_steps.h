#pragma once

#include "app/composition/app_startup.h"
#include "platform/backend/backend_config.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWindow;

namespace tavelin {

class MethodMessenger;
class ServiceLocator;

// Start-up over the program's real services. A retry after a failure runs
// start-up again: steps that already succeeded are not repeated, so
// registrations stay as they are and handlers are installed once.
class ProgramStartupSteps : public StartupSteps {
public:
    ProgramStartupSteps(ServiceLocator& locator, QWindow* window, std::shared_ptr<MethodMessenger> messenger);
    ~ProgramStartupSteps() override;

    void ensureToolkitBinding() override;
    void initWindowManager() override;
    void initializeFlavor() override;
    void initMediaEngine() override;
    void configureServices() override;
    QCoro::Task<std::shared_ptr<CrashReporter>> setUpCrashReporting() override;
    QCoro::Task<> initLocalization() override;
    QCoro::Task<> initBackendClient() override;
    QCoro::Task<> initDateFormats() override;
    void registerRoutes() override;
    QCoro::Task<> readPackageInfo() override;
    QCoro::Task<> startAppGate() override;
    void applyRemoteConfig() override;
    QCoro::Task<std::shared_ptr<AnalyticsService>> startAnalyticsSession() override;
    void setCrashContextKeys(std::shared_ptr<CrashReporter> reporter) override;
    void registerHangWatchdogHandler(std::shared_ptr<CrashReporter> reporter) override;
    void registerLifecycleObserver() override;
    QCoro::Task<QString> resolveInitialRoute() override;

protected:
    // The service this run talks to; from the environment or the settings file.
    virtual BackendConfig backendConfig();

    ServiceLocator& locator_;

private:
    QPointer<QWindow> window_;
    std::shared_ptr<MethodMessenger> messenger_;
    // Lives on the UI thread; the hang-watchdog handler answers there.
    QObject handlerContext_;
    std::shared_ptr<CrashReporter> crashReporter_;
    QMetaObject::Connection signOutWatch_;
    bool supportInboxShown_ = false;
    bool mediaEngineReady_ = false;
    bool servicesConfigured_ = false;
    bool localizationReady_ = false;
    bool backendReady_ = false;
    bool dateFormatsReady_ = false;
    bool lifecycleObserved_ = false;
    bool hangHandlerInstalled_ = false;
};

// Prepares what must be set before any libmpv core exists: numbers read the
// C way.
void initializeMediaEngine();

} // namespace tavelin

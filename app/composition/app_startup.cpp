/*
 * Runs the start-up steps in their fixed order and ends with the name of the first route. startApp
 * does the window part, awaits bootstrapApp, which brings the services up, and then resolves the
 * route. Both coroutines hold steps and locator by reference while suspended, so the caller has to
 * keep the two alive until the task has ended. A step's exception passes through to the caller,
 * except one from the analytics session, which no-op analytics replace.
 */
#include "app/composition/app_startup.h"

#include "app/core/app_logger.h"
#include "app/core/detached_task.h"
#include "app/core/errors.h"
#include "app/core/service_locator.h"
#include "app/core/when_all.h"
#include "app/kit/telemetry/analytics_service.h"

#include <algorithm>
#include <vector>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("AppStartup");

QCoro::Task<> setUpCrashReportingInto(StartupSteps& steps, std::shared_ptr<CrashReporter>& reporter)
{
    // The task apart from the co_await: g++ 12 loses the value of a
    // temporary task awaited in an assignment.
    auto task = steps.setUpCrashReporting();
    reporter = co_await task;
}

QCoro::Task<std::shared_ptr<AnalyticsService>> startAnalyticsOrNoop(StartupSteps& steps)
{
    std::shared_ptr<AnalyticsService> analytics;
    try {
        auto session = steps.startAnalyticsSession();
        analytics = co_await session;
    } catch (const std::exception& error) {
        AppLogger().logError(QStringLiteral("Analytics could not start; the app runs without it: ") + describeException(error), kTag);
    }
    // Covers a step that returned null as well as one that threw, so the caller gets a service it
    // can dereference.
    if (!analytics) analytics = std::make_shared<NoopAnalytics>();
    co_return analytics;
}

} // namespace

QCoro::Task<> bootstrapApp(StartupSteps& steps, ServiceLocator& locator, std::shared_ptr<Clock> clock)
{
    const Instant started = clock->now();
    steps.ensureToolkitBinding();
    steps.initMediaEngine();
    steps.configureServices();

    // Four at once; every one is awaited, and the first failure is raised
    // once all have ended.
    std::shared_ptr<CrashReporter> reporter;
    // A QCoro task starts running when its function is called, so each step is already under way
    // when it is pushed.
    std::vector<QCoro::Task<>> together;
    together.push_back(setUpCrashReportingInto(steps, reporter));
    together.push_back(steps.initLocalization());
    together.push_back(steps.initBackendClient());
    together.push_back(steps.initDateFormats());
    auto all = whenAll(std::move(together));
    // The first task fills reporter, which may be read only after this line.
    co_await all;

    steps.registerRoutes();
    auto packageInfo = steps.readPackageInfo();
    co_await packageInfo;
    auto gate = steps.startAppGate();
    co_await gate;
    // The switches, the remote analytics switch among them, are set before
    // the analytics session reads it.
    steps.applyRemoteConfig();
    auto session = startAnalyticsOrNoop(steps);
    const std::shared_ptr<AnalyticsService> analytics = co_await session;
    locator.registerSingleton<AnalyticsService>(analytics);

    steps.setCrashContextKeys(reporter);
    steps.registerHangWatchdogHandler(reporter);
    steps.registerLifecycleObserver();

    // Whole milliseconds, rounded down: 1,234,567 microseconds give 1234. A clock set back during
    // start-up would give a negative span, which becomes 0.
    const qint64 elapsedMs = std::max<qint64>(0, clock->now().microsecondsSince(started) / 1000);
    startDetached(analytics->logEvent(QStringLiteral("app_cold_start"),
        AnalyticsParams{{QStringLiteral("elapsed_ms"), elapsedMs}, {QStringLiteral("platform"), QStringLiteral("desktop")}}));
}

QCoro::Task<QString> startApp(StartupSteps& steps, ServiceLocator& locator, std::shared_ptr<Clock> clock)
{
    // bootstrapApp makes this same call again, so the step has to bear being run twice.
    steps.ensureToolkitBinding();
    steps.initWindowManager();
    steps.initializeFlavor();
    auto bootstrap = bootstrapApp(steps, locator, std::move(clock));
    co_await bootstrap;
    auto route = steps.resolveInitialRoute();
    co_return co_await route;
}

} // namespace tavelin

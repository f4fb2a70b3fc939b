/*
 * Drives startApp with steps that do no real work but write their names into a journal, then
 * checks the order, the result and what is left in the container. The steps are passed in by the
 * test, which sets their failure switches before the run and reads the journal after it. Four of
 * the steps suspend once in together(), which lets the test tell concurrent tasks from tasks
 * awaited one by one. Time comes from a manual clock shared with startApp, so the measured
 * duration is exact.
 */
#include "app/composition/app_startup.h"
#include "app/core/errors.h"
#include "app/core/event_loop_yield.h"
#include "app/core/service_locator.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QSet>

namespace tavelin {
namespace {

using testing::runTask;

// Start-up steps that write down what runs, in order. The four tasks that
// run at once each let the event loop turn between their start and end.
class RecordingSteps final : public StartupSteps {
public:
    RecordingSteps(ServiceLocator& locator, std::shared_ptr<testing::ManualClock> clock) : locator_(locator), clock_(std::move(clock)) {}

    // Expected twice in a normal run: first of all, and again between the flavour and the media
    // engine.
    void ensureToolkitBinding() override { journal << "toolkit"; }
    void initWindowManager() override { journal << "window manager"; }
    void initializeFlavor() override { journal << "flavour"; }
    void initMediaEngine() override
    {
        journal << "media engine";
        // The start-up takes 1234.9 ms in all.
        clock_->advance(std::chrono::microseconds(1'234'900));
    }
    void configureServices() override { journal << "services"; }
    QCoro::Task<std::shared_ptr<CrashReporter>> setUpCrashReporting() override
    {
        co_await together(QStringLiteral("crash reporting"));
        // A copy of the base type: QCoro moves from an lvalue of another type.
        co_return std::shared_ptr<CrashReporter>(reporter);
    }
    QCoro::Task<> initLocalization() override { co_await together(QStringLiteral("localisation")); }
    QCoro::Task<> initBackendClient() override { co_await together(QStringLiteral("backend client")); }
    QCoro::Task<> initDateFormats() override { co_await together(QStringLiteral("date formats")); }
    void registerRoutes() override { journal << "routes"; }
    QCoro::Task<> readPackageInfo() override
    {
        journal << "package info";
        co_return;
    }
    QCoro::Task<> startAppGate() override
    {
        journal << "gate";
        co_return;
    }
    void applyRemoteConfig() override { journal << "remote switches"; }
    QCoro::Task<std::shared_ptr<AnalyticsService>> startAnalyticsSession() override
    {
        // The journal must read plain "analytics": the service may not be registered while the
        // session is still starting, and the longer text makes an early registration show up as a
        // mismatch.
        journal << (locator_.isRegistered<AnalyticsService>() ? "analytics, already registered" : "analytics");
        if (analyticsFails) throw AppError(QStringLiteral("no analytics profile"));
        co_return std::shared_ptr<AnalyticsService>(analytics);
    }
    void setCrashContextKeys(std::shared_ptr<CrashReporter> given) override
    {
        journal << "crash keys";
        EXPECT_EQ(given, reporter);
    }
    void registerHangWatchdogHandler(std::shared_ptr<CrashReporter> given) override
    {
        journal << "hang handler";
        EXPECT_EQ(given, reporter);
    }
    void registerLifecycleObserver() override { journal << "lifecycle"; }
    QCoro::Task<QString> resolveInitialRoute() override
    {
        journal << "initial route";
        co_return QStringLiteral("account-management");
    }

    QStringList journal;
    std::shared_ptr<testing::RecordingCrashReporter> reporter = std::make_shared<testing::RecordingCrashReporter>();
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    bool analyticsFails = false;
    // Name of the one joint task that is to fail, in the spelling given to together(), such as
    // "localisation".
    QString failing;

private:
    // The name is taken by value, so it lives in the coroutine's own frame and is still there
    // after the suspension.
    QCoro::Task<> together(QString name)
    {
        journal << name + QStringLiteral(" started");
        auto turn = yieldToEventLoop();
        co_await turn;
        journal << name + QStringLiteral(" ended");
        // The end is written before the throw, so a failing task still counts as ended and the
        // test can see that all four got that far.
        if (name == failing) throw AppError(name + QStringLiteral(" failed"));
    }

    ServiceLocator& locator_;
    std::shared_ptr<testing::ManualClock> clock_;
};

class AppStartupTest : public ::testing::Test {
protected:
    // The container is process-wide; without this, the next test would find the analytics of this
    // one registered.
    void TearDown() override { locator.reset(); }

    ServiceLocator& locator = ServiceLocator::instance();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    RecordingSteps steps{locator, clock};
};

const QStringList kTogether = {QStringLiteral("crash reporting"), QStringLiteral("localisation"), QStringLiteral("backend client"),
    QStringLiteral("date formats")};

QStringList suffixed(const QStringList& names, const QString& suffix)
{
    QStringList out;
    for (const QString& name : names) out << name + suffix;
    return out;
}

TEST_F(AppStartupTest, StepsRunInOrderWithTheFourTasksAtOnceAndTheColdStartIsSentLast)
{
    EXPECT_EQ(runTask(startApp(steps, locator, clock)), QStringLiteral("account-management"));

    const QStringList before = {QStringLiteral("toolkit"), QStringLiteral("window manager"), QStringLiteral("flavour"), QStringLiteral("toolkit"),
        QStringLiteral("media engine"), QStringLiteral("services")};
    const QStringList after = {QStringLiteral("routes"), QStringLiteral("package info"), QStringLiteral("gate"), QStringLiteral("remote switches"),
        QStringLiteral("analytics"), QStringLiteral("crash keys"), QStringLiteral("hang handler"), QStringLiteral("lifecycle"),
        QStringLiteral("initial route")};
    // 6 steps before, 8 starts and ends, 9 steps after: 23 entries. The size is checked first, so
    // a missing or extra step stops the test with the whole journal printed, rather than showing
    // up as shifted slices below.
    ASSERT_EQ(steps.journal.size(), before.size() + 8 + after.size()) << steps.journal.join(u" | ").toStdString();
    EXPECT_EQ(steps.journal.mid(0, before.size()), before);
    // All four are under way before any of them ends; the order of their
    // ends does not matter.
    EXPECT_EQ(steps.journal.mid(before.size(), 4), suffixed(kTogether, QStringLiteral(" started")));
    // Entries 10 to 13, counted from zero. They are compared as sets because their order is free;
    // with four entries against four distinct names, a repeated end would leave one missing and
    // fail.
    const QStringList ends = steps.journal.mid(before.size() + 4, 4);
    const QStringList expectedEnds = suffixed(kTogether, QStringLiteral(" ended"));
    EXPECT_EQ(QSet<QString>(ends.begin(), ends.end()), QSet<QString>(expectedEnds.begin(), expectedEnds.end()));
    EXPECT_EQ(steps.journal.mid(before.size() + 8), after);

    EXPECT_EQ(locator.get<AnalyticsService>(), steps.analytics);
    // One event only, on the recorder that the analytics step returned. The assertion also guards
    // first() below against an empty list.
    ASSERT_EQ(steps.analytics->eventNames(), QStringList{QStringLiteral("app_cold_start")});
    const AnalyticsParams parameters = steps.analytics->events.first().parameters;
    // The clock moved 1234900 microseconds, that is 1234.9 ms, and the event carries whole
    // milliseconds with the rest cut off: 1234, not 1235.
    EXPECT_EQ(parameters.value(QStringLiteral("elapsed_ms")), QVariant(qint64(1234)));
    EXPECT_EQ(parameters.value(QStringLiteral("platform")), QVariant(QStringLiteral("desktop")));
}

TEST_F(AppStartupTest, AnalyticsThatCannotStartLeaveTheNoOpAnalyticsAndStartUpGoesOn)
{
    steps.analyticsFails = true;
    EXPECT_EQ(runTask(startApp(steps, locator, clock)), QStringLiteral("account-management"));
    ASSERT_TRUE(locator.isRegistered<AnalyticsService>());
    EXPECT_NE(dynamic_cast<NoopAnalytics*>(locator.get<AnalyticsService>().get()), nullptr);
    EXPECT_TRUE(steps.analytics->events.isEmpty());
}

TEST_F(AppStartupTest, AFailedTaskOfTheFourEndsStartUpOnceAllFourHaveEnded)
{
    steps.failing = QStringLiteral("localisation");
    EXPECT_THROW(runTask(startApp(steps, locator, clock)), AppError);
    const QStringList ends = suffixed(kTogether, QStringLiteral(" ended"));
    // The failure belongs to the second task to start, yet the other three have to reach their
    // ends before it is passed on; giving up early would leave them running after startApp has
    // ended.
    for (const QString& end : ends) EXPECT_TRUE(steps.journal.contains(end)) << end.toStdString();
    EXPECT_TRUE(steps.journal.last().endsWith(QStringLiteral(" ended"))) << "nothing runs after the failure";
    EXPECT_FALSE(locator.isRegistered<AnalyticsService>());
}

} // namespace
} // namespace tavelin

#include "app/core/detached_task.h"
#include "app/core/flavor_config.h"
#include "app/core/json.h"
#include "app/core/retried_network_error.h"
#include "app/core/service_locator.h"
#include "app/kit/telemetry/analytics_consent.h"
#include "app/kit/telemetry/analytics_identity_store.h"
#include "app/kit/telemetry/crash_context.h"
#include "app/kit/telemetry/crash_reporting.h"
#include "platform/backend/backend_errors.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "platform/telemetry/local_crash_report_service.h"
#include "platform/telemetry/telemetry_runtime.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::ManualClock;
using testing::RecordingCrashReporter;
using testing::runTask;
using testing::waitUntil;

struct WrittenReport {
    QString error;
    QString reason;
    bool fatal = false;
    QString userId;
};

// Crash reporting over the real telemetry layer in a temporary data folder.
class CrashReportingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetTelemetryForTesting();
        setTelemetryDataFolder(dir.path());
    }
    void TearDown() override
    {
        uninstallCrashReportingForTesting();
        resetTelemetryForTesting();
        setCrashSink(nullptr);
        ServiceLocator::instance().reset();
    }

    std::shared_ptr<LocalCrashReportService> service() const
    {
        return std::dynamic_pointer_cast<LocalCrashReportService>(telemetryServices()->crash);
    }

    QList<WrittenReport> reports() const
    {
        QList<WrittenReport> out;
        service()->flush();
        for (const QString& path : service()->reportFiles()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const json::object record = parseJson(file.readAll()).as_object();
            out.append({fromJsonString(record.at("error").as_string()), fromJsonString(record.at("reason").as_string()),
                record.at("fatal").as_bool(), fromJsonString(record.at("userId").as_string())});
        }
        return out;
    }

    QTemporaryDir dir;
};

TEST_F(CrashReportingTest, WithoutTheServiceTheNoopReporterStandsIn)
{
    const auto reporter = installCrashReporting(true, std::make_shared<AppLogger>(), QStringLiteral("anon"));
    EXPECT_NE(std::dynamic_pointer_cast<NoopCrashReporter>(reporter), nullptr);
}

TEST_F(CrashReportingTest, ConsentAndAnonymousIdReachTheService)
{
    ASSERT_TRUE(ensureTelemetry());
    auto reporter = installCrashReporting(false, std::make_shared<AppLogger>(), QString());
    ASSERT_NE(std::dynamic_pointer_cast<TelemetryCrashReporter>(reporter), nullptr);
    EXPECT_FALSE(service()->isCollectionEnabled());
    reporter->recordError(QStringLiteral("not collected"), QString(), QStringLiteral("critical"));
    EXPECT_TRUE(reports().isEmpty());

    reporter->setCollectionEnabled(true);
    reporter->recordError(QStringLiteral("collected"), QString(), QStringLiteral("critical"));
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(reports().first().userId, QString()) << "an empty anonymous id sets no user id";

    uninstallCrashReportingForTesting();
    reporter = installCrashReporting(true, std::make_shared<AppLogger>(), QStringLiteral("anon-42"));
    reporter->recordError(QStringLiteral("second"), QString(), QStringLiteral("critical"));
    EXPECT_EQ(reports().last().userId, QStringLiteral("anon-42"));
}

TEST_F(CrashReportingTest, ErrorsEscapingDetachedTasksAreRecordedRedacted)
{
    ASSERT_TRUE(ensureTelemetry());
    installCrashReporting(true, std::make_shared<AppLogger>(), QStringLiteral("anon"));

    auto failing = [](QString text) -> QCoro::Task<> {
        throw AppError(text);
        co_return;
    };
    auto retried = []() -> QCoro::Task<> {
        throw RetriedNetworkError(QStringLiteral("Connection refused"));
        co_return;
    };
    startDetached(failing(QStringLiteral("GET http://bob:hunter2@panel.example/x failed")));
    startDetached(retried());
    auto refreshFailed = []() -> QCoro::Task<> {
        throw AuthRetryableFetchError(QStringLiteral("Connection refused"), QStringLiteral("0"), QString());
        co_return;
    };
    startDetached(refreshFailed());
    startDetached(failing(QStringLiteral("disk full")));

    ASSERT_TRUE(waitUntil([&] { return reports().size() == 2; }));
    const QList<WrittenReport> written = reports();
    EXPECT_EQ(written[0].error, QStringLiteral("GET http://***:***@panel.example/x failed"));
    EXPECT_EQ(written[1].error, QStringLiteral("disk full"));
    for (const WrittenReport& report : written) {
        EXPECT_TRUE(report.fatal);
    }
}

TEST_F(CrashReportingTest, QmlAndCriticalQtMessagesAreRecordedAndStillReachTheEarlierHandler)
{
    static int earlierCalls = 0;
    earlierCalls = 0;
    const QtMessageHandler original = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { ++earlierCalls; });
    ASSERT_TRUE(ensureTelemetry());
    installCrashReporting(true, std::make_shared<AppLogger>(), QStringLiteral("anon"));

    QMessageLogger("qrc:/app/Page.qml", 12, nullptr).warning("TypeError: Cannot read property 'x' of null, password=hunter2");
    QMessageLogger("source.cpp", 3, nullptr).warning("QStandardPaths: an ordinary warning");
    QMessageLogger("source.cpp", 4, nullptr).critical("QOpenGLContext: failed");

    EXPECT_EQ(earlierCalls, 3);
    const QList<WrittenReport> written = reports();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written[0].error.startsWith(QStringLiteral("TypeError: Cannot read property 'x' of null, password=***")));
    EXPECT_FALSE(written[0].fatal) << "a QML warning is not a crash";
    EXPECT_TRUE(written[1].error.startsWith(QStringLiteral("QOpenGLContext: failed")));
    EXPECT_TRUE(written[1].fatal);

    uninstallCrashReportingForTesting();
    qInstallMessageHandler(original);
}

// One failing binding in a list delegate warns once per delegate: a burst
// must neither flood the reports nor stall the interface.
TEST_F(CrashReportingTest, QmlWarningBurstsAreReportedOnceEachAndAtMostTenAMinute)
{
    const QtMessageHandler original = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    auto clock = std::make_shared<ManualClock>();
    ASSERT_TRUE(ensureTelemetry());
    installCrashReporting(true, std::make_shared<AppLogger>(), QStringLiteral("anon"), clock);

    for (int i = 0; i < 3; ++i) {
        QMessageLogger("qrc:/app/Tile.qml", 7, nullptr).warning("Unable to assign [undefined] to QString");
    }
    for (int i = 0; i < 500; ++i) {
        QMessageLogger("qrc:/app/Grid.qml", i + 1, nullptr).warning("TypeError: Cannot read property 'title' of null");
    }
    QList<WrittenReport> written = reports();
    ASSERT_EQ(written.size(), 10);
    EXPECT_TRUE(written[0].error.startsWith(QStringLiteral("Unable to assign [undefined] to QString"))) << "the same text once";
    EXPECT_TRUE(written[1].error.endsWith(QStringLiteral("[2 earlier warnings not reported]"))) << written[1].error.toStdString();
    for (const WrittenReport& report : written) {
        EXPECT_FALSE(report.fatal);
        EXPECT_EQ(report.reason, QStringLiteral("framework warning"));
    }

    clock->advance(std::chrono::seconds(60));
    QMessageLogger("qrc:/app/Grid.qml", 900, nullptr).warning("TypeError: Cannot read property 'title' of null");
    written = reports();
    ASSERT_EQ(written.size(), 11);
    EXPECT_TRUE(written.last().error.endsWith(QStringLiteral("[491 earlier warnings not reported]"))) << written.last().error.toStdString();

    uninstallCrashReportingForTesting();
    qInstallMessageHandler(original);
}

TEST(RedactErrorForReportTest, KeepsACleanErrorAndReplacesOneThatLeaks)
{
    const auto clean = std::make_exception_ptr(AppError(QStringLiteral("timed out")));
    EXPECT_EQ(redactErrorForReport(clean), clean);

    const auto leaking = std::make_exception_ptr(AppError(QStringLiteral("GET http://bob:hunter2@host/ failed")));
    const auto replaced = redactErrorForReport(leaking);
    EXPECT_NE(replaced, leaking);
    EXPECT_EQ(describeException(replaced), QStringLiteral("GET http://***:***@host/ failed"));
    EXPECT_THROW(std::rethrow_exception(replaced), RedactedError);
}

class ThrowingCrashService final : public CrashReportService {
public:
    void log(const QString&) override { throw TelemetryError(QStringLiteral("log")); }
    void setCustomKey(const QString&, const QString&) override { throw TelemetryError(QStringLiteral("key")); }
    void setUserId(const QString&) override { throw TelemetryError(QStringLiteral("user")); }
    void setCollectionEnabled(bool) override { throw TelemetryError(QStringLiteral("switch")); }
    bool isCollectionEnabled() const override { return true; }
    void recordError(const CrashErrorRecord& record) override
    {
        lastStack = record.stack;
        throw TelemetryError(QStringLiteral("record"));
    }
    QString lastStack;
};

TEST(TelemetryCrashReporterTest, FailuresNeverReachTheCallerAndAMissingStackIsFilledIn)
{
    auto service = std::make_shared<ThrowingCrashService>();
    TelemetryCrashReporter reporter(service, std::make_shared<AppLogger>());
    EXPECT_NO_THROW(reporter.log(QStringLiteral("line")));
    EXPECT_NO_THROW(reporter.setCustomKey(QStringLiteral("k"), 1));
    EXPECT_NO_THROW(reporter.setUserIdentifier(QStringLiteral("u")));
    EXPECT_NO_THROW(reporter.setCollectionEnabled(false));
    EXPECT_NO_THROW(reporter.recordError(QStringLiteral("e"), QString(), QStringLiteral("critical")));
    EXPECT_FALSE(service->lastStack.isEmpty());
}

TEST(AnalyticsConsentTest, OnlyTheExactTextFalseRefuses)
{
    const struct {
        std::optional<QString> stored;
        bool consent;
    } cases[] = {
        {std::nullopt, true},
        {QStringLiteral("false"), false},
        {QStringLiteral("true"), true},
        {QStringLiteral("FALSE"), true},
        {QStringLiteral("false "), true},
        {QString(), true},
    };
    for (const auto& c : cases) {
        InMemorySecureStore store;
        if (c.stored) store.seed(kAnalyticsConsentKey, *c.stored);
        EXPECT_EQ(runTask(readAnalyticsConsent(store)), c.consent) << (c.stored ? c.stored->toStdString() : "<none>");
    }
    InMemorySecureStore broken;
    broken.setFailing(InMemorySecureStore::Operation::read, true);
    EXPECT_THROW(runTask(readAnalyticsConsent(broken)), SecureStoreError);
}

TEST_F(CrashReportingTest, SetUpBecomesTheLoggersSinkAndTheContainersReporter)
{
    auto store = std::make_shared<InMemorySecureStore>();
    store->seed(kAnalyticsConsentKey, QStringLiteral("false"));
    ServiceLocator& locator = ServiceLocator::instance();
    locator.registerLazySingleton<AppLogger>([] { return std::make_shared<AppLogger>(); });
    locator.registerSingleton<SecureKeyValueStore>(store);
    locator.registerLazySingleton<AnalyticsIdentityStore>([store] { return std::make_shared<AnalyticsIdentityStore>(store); });

    const auto reporter = runTask(setUpCrashReporting());
    EXPECT_EQ(crashSink(), reporter);
    EXPECT_EQ(locator.get<CrashReporter>(), reporter);
    EXPECT_FALSE(service()->isCollectionEnabled());
    EXPECT_TRUE(store->values().contains(AnalyticsIdentityStore::kStorageKey));
}

TEST(CrashContextKeysTest, KeysInOrderWithDefaultsAndTheSourceType)
{
    FlavorConfig::initialize();
    const struct {
        const char* name;
        SourceTypeLookup lookup;
        QString sourceType;
    } cases[] = {
        {"no lookup", {}, QStringLiteral("none")},
        {"m3u account", [] () -> QCoro::Task<QString> { co_return QStringLiteral("m3u"); }, QStringLiteral("m3u")},
    };
    for (const auto& c : cases) {
        RecordingCrashReporter reporter;
        CrashContext context;
        context.appVersion = QStringLiteral("1.4.0");
        context.sourceType = c.lookup;
        runTask(setCrashContextKeys(reporter, context));
        EXPECT_EQ(reporter.customKeyOrder,
            QStringList({"app_version", "app_build", "platform", "platform_key", "player_engine", "environment", "backend",
                "feature_flags", "source_type"}))
            << c.name;
        EXPECT_EQ(reporter.customKeys.value("app_build").toInt(), 0) << c.name;
        EXPECT_EQ(reporter.customKeys.value("platform").toString(), QStringLiteral("desktop"));
        EXPECT_EQ(reporter.customKeys.value("feature_flags").toString(), QStringLiteral("none"));
        EXPECT_EQ(reporter.customKeys.value("source_type").toString(), c.sourceType) << c.name;
    }
}

} // namespace
} // namespace tavelin

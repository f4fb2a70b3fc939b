#include "app/core/json.h"
#include "platform/telemetry/local_analytics_log.h"
#include "platform/telemetry/local_crash_report_service.h"
#include "platform/telemetry/telemetry_runtime.h"
#include "tests/support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::ManualClock;

json::object readJsonFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return parseJson(file.readAll()).as_object();
}

QList<QByteArray> readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

QString text(const json::value& value)
{
    return fromJsonString(value.as_string());
}

class LocalCrashReportServiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QString folder() const { return dir.filePath(QStringLiteral("crash-reports")); }
};

TEST_F(LocalCrashReportServiceTest, RecordCarriesContextAndNoSecrets)
{
    LocalCrashReportService service(folder(), clock);
    const QString secrets = QStringLiteral(
        "GET http://bob:hunter2@panel.example/live/bob/hunter2/1.ts password=hunter2 "
        "Authorization: Bearer abc.def \"access_token\":\"tok-123\" eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl mail bob@example.com");
    service.log(QStringLiteral("[error] first line ") + secrets);
    service.setCustomKey(QStringLiteral("app_version"), QStringLiteral("1.2.3"));
    service.setCustomKey(QStringLiteral("source_type"), QStringLiteral("none"));
    service.setCustomKey(QStringLiteral("source_type"), secrets);
    service.setUserId(QStringLiteral("5f0e9c1a-0000-4000-8000-000000000001"));
    service.recordError({QStringLiteral("boom ") + secrets, QStringLiteral("#0 frame ") + secrets, QStringLiteral("why ") + secrets, true});

    const QStringList files = service.reportFiles();
    ASSERT_EQ(files.size(), 1);
    QFile raw(files.first());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray body = raw.readAll();
    for (const char* secret : {"hunter2", "bob@example.com", "abc.def", "tok-123", "eyJhbGciOi", "bob:"}) {
        EXPECT_FALSE(body.contains(secret)) << secret << " leaked into " << body.toStdString();
    }

    const json::object record = readJsonFile(files.first());
    EXPECT_TRUE(record.at("fatal").as_bool());
    EXPECT_TRUE(text(record.at("error")).startsWith(QStringLiteral("boom ")));
    EXPECT_EQ(text(record.at("userId")), QStringLiteral("5f0e9c1a-0000-4000-8000-000000000001"));
    const json::object& keys = record.at("customKeys").as_object();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.begin()->key(), "app_version");
    EXPECT_EQ(text(keys.at("app_version")), QStringLiteral("1.2.3"));
    const json::array& crumbs = record.at("breadcrumbs").as_array();
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_TRUE(text(crumbs[0].as_object().at("line")).startsWith(QStringLiteral("[error] first line")));
}

TEST_F(LocalCrashReportServiceTest, KeepsOnlyTheNewestReportsAndBreadcrumbs)
{
    LocalCrashReportService::Limits limits;
    limits.maxReports = 3;
    limits.maxBreadcrumbs = 2;
    LocalCrashReportService service(folder(), clock, limits);
    for (int i = 1; i <= 3; ++i) service.log(QStringLiteral("line %1").arg(i));
    for (int i = 1; i <= 5; ++i) {
        service.recordError({QStringLiteral("error %1").arg(i), QStringLiteral("stack"), QStringLiteral("critical"), false});
        clock->advance(std::chrono::milliseconds(1));
    }
    const QStringList files = service.reportFiles();
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(text(readJsonFile(files.first()).at("error")), QStringLiteral("error 3"));
    EXPECT_EQ(text(readJsonFile(files.last()).at("error")), QStringLiteral("error 5"));
    const json::object newest = readJsonFile(files.last());
    const json::array& crumbs = newest.at("breadcrumbs").as_array();
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(text(crumbs[0].as_object().at("line")), QStringLiteral("line 2"));
}

TEST_F(LocalCrashReportServiceTest, CollectionOffKeepsNothing)
{
    LocalCrashReportService service(folder(), clock);
    service.log(QStringLiteral("before consent was withdrawn"));
    service.setCollectionEnabled(false);
    service.log(QStringLiteral("while off"));
    service.recordError({QStringLiteral("while off"), QString(), QString(), true});
    EXPECT_TRUE(service.reportFiles().isEmpty());

    service.setCollectionEnabled(true);
    service.recordError({QStringLiteral("after"), QString(), QString(), false});
    const QStringList files = service.reportFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(readJsonFile(files.first()).at("breadcrumbs").as_array().empty());
}

TEST_F(LocalCrashReportServiceTest, UnwritableFolderRaises)
{
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalCrashReportService service(folder(), clock);
    EXPECT_THROW(service.recordError({QStringLiteral("x"), QString(), QString(), false}), TelemetryError);
}

TEST(LocalAnalyticsLogTest, WritesEventsWithUserAndHonoursTheSwitch)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash-reports/analytics-events.jsonl"));
    LocalAnalyticsLog log(path, std::make_shared<ManualClock>());
    log.setUserId(QStringLiteral("anon-1"));
    log.setUserProperty(QStringLiteral("platform"), QStringLiteral("desktop"));
    log.logEvent(QStringLiteral("app_open"),
        {{QStringLiteral("open_count"), 3}, {QStringLiteral("note"), QStringLiteral("mail bob@example.com")}, {QStringLiteral("gone"), QVariant()}});
    log.setCollectionEnabled(false);
    log.logEvent(QStringLiteral("search"), {});
    log.logScreenView(QStringLiteral("home"));
    log.setCollectionEnabled(true);
    log.logScreenView(QStringLiteral("player"));

    const QList<QByteArray> lines = readLines(path);
    ASSERT_EQ(lines.size(), 2);
    const json::object first = parseJson(lines[0]).as_object();
    EXPECT_EQ(text(first.at("kind")), QStringLiteral("event"));
    EXPECT_EQ(text(first.at("name")), QStringLiteral("app_open"));
    EXPECT_EQ(first.at("params").as_object().at("open_count").as_int64(), 3);
    EXPECT_EQ(text(first.at("params").as_object().at("note")), QStringLiteral("mail ***@***"));
    EXPECT_TRUE(first.at("params").as_object().at("gone").is_null());
    EXPECT_EQ(text(first.at("userId")), QStringLiteral("anon-1"));
    EXPECT_EQ(text(first.at("userProperties").as_object().at("platform")), QStringLiteral("desktop"));
    const json::object second = parseJson(lines[1]).as_object();
    EXPECT_EQ(text(second.at("kind")), QStringLiteral("screen_view"));
    EXPECT_EQ(text(second.at("name")), QStringLiteral("player"));
}

TEST(LocalAnalyticsLogTest, StaysUnderItsSizeAndKeepsTheNewestLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("analytics.jsonl"));
    LocalAnalyticsLog::Limits limits;
    limits.maxBytes = 4000;
    LocalAnalyticsLog log(path, std::make_shared<ManualClock>(), limits);
    for (int i = 0; i < 200; ++i) {
        log.logEvent(QStringLiteral("event_%1").arg(i), {});
        ASSERT_LE(QFileInfo(path).size(), limits.maxBytes);
    }
    const QList<QByteArray> lines = readLines(path);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(text(parseJson(lines.last()).as_object().at("name")), QStringLiteral("event_199"));
    EXPECT_NE(text(parseJson(lines.first()).as_object().at("name")), QStringLiteral("event_0"));
}

TEST(TelemetryRuntimeTest, AvailableOnceTheFolderCanBeMade)
{
    QTemporaryDir dir;
    resetTelemetryForTesting();
    setTelemetryDataFolder(dir.filePath(QStringLiteral("data")));
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    QFile blocker(dir.filePath(QStringLiteral("data/crash-reports")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(ensureTelemetry());
    EXPECT_FALSE(telemetryServices().has_value());

    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    EXPECT_TRUE(ensureTelemetry());
    ASSERT_TRUE(telemetryServices().has_value());
    EXPECT_TRUE(QFileInfo(crashReportsFolder()).isDir());
    EXPECT_TRUE(ensureTelemetry());
    resetTelemetryForTesting();
}

} // namespace
} // namespace tavelin

#include "app/core/json.h"
#include "platform/telemetry/local_analytics_log.h"
#include "platform/telemetry/local_crash_report_service.h"
#include "platform/telemetry/telemetry_runtime.h"
#include "tests/support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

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
    service.flush();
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
    service.flush();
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

TEST_F(LocalCrashReportServiceTest, ARecordTheWorkerCannotWriteIsToldInTheNextOne)
{
    LocalCrashReportService service(folder(), clock);
    service.recordError({QStringLiteral("first"), QString(), QString(), false});
    service.flush();
    ASSERT_EQ(service.reportFiles().size(), 1);
    // The next report's file name is taken by a folder, so it cannot be written.
    QString blocked = service.reportFiles().first();
    blocked.replace(QStringLiteral("000001.json"), QStringLiteral("000002.json"));
    ASSERT_TRUE(QDir().mkpath(blocked));

    EXPECT_NO_THROW(service.recordError({QStringLiteral("second"), QString(), QString(), false}));
    service.flush();
    service.recordError({QStringLiteral("third"), QString(), QString(), true});
    const QStringList files = service.reportFiles();
    ASSERT_EQ(files.size(), 2);
    const json::object third = readJsonFile(files.last());
    EXPECT_EQ(text(third.at("error")), QStringLiteral("third"));
    const json::array& crumbs = third.at("breadcrumbs").as_array();
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_TRUE(text(crumbs[0].as_object().at("line")).startsWith(QStringLiteral("[crash-reports] Cannot write the crash report")));
}

// Reports and the analytics log hold the user's session: owner only, also
// under the usual umask of 022, and also for a log written before.
TEST(TelemetryFilesTest, OnlyTheUserCanReadThem)
{
    const mode_t previousMask = ::umask(022);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("crash-reports"));
    const QString logPath = QDir(folder).filePath(QStringLiteral("analytics-events.jsonl"));
    QDir().mkpath(folder);
    QFile old(logPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("{}\n");
    old.close();

    LocalCrashReportService reports(folder, std::make_shared<ManualClock>());
    reports.recordError({QStringLiteral("fatal"), QString(), QString(), true});
    reports.recordError({QStringLiteral("not fatal"), QString(), QString(), false});
    reports.flush();
    LocalAnalyticsLog::Limits limits;
    limits.maxBytes = 2000;
    LocalAnalyticsLog log(logPath, std::make_shared<ManualClock>(), limits);
    for (int i = 0; i < 40; ++i) log.logEvent(QStringLiteral("event_%1").arg(i), {}); // trims the log more than once
    ::umask(previousMask);

    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QStringList paths = reports.reportFiles();
    ASSERT_EQ(paths.size(), 2);
    paths << logPath << folder;
    for (const QString& path : paths) {
        const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
        EXPECT_TRUE(permissions & QFileDevice::ReadOwner) << path.toStdString();
        EXPECT_FALSE(permissions & others) << path.toStdString() << " is open to others: " << std::hex << int(permissions);
    }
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

// One huge event must not push the whole history out of the log.
TEST(LocalAnalyticsLogTest, AnOversizedLineIsCutOrDroppedAndTheRestStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("analytics.jsonl"));
    LocalAnalyticsLog log(path, std::make_shared<ManualClock>());
    for (int i = 0; i < 5; ++i) log.logEvent(QStringLiteral("event_%1").arg(i), {});
    log.logEvent(QStringLiteral("huge"), {{QStringLiteral("detail"), QString(300 * 1024, u'x')}});
    QList<QByteArray> lines = readLines(path);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(text(parseJson(lines.first()).as_object().at("name")), QStringLiteral("event_0"));
    EXPECT_EQ(text(parseJson(lines.last()).as_object().at("params").as_object().at("detail")), QString(1000, u'x')) << "cut like every text";

    QVariantMap many;
    for (int i = 0; i < 400; ++i) many.insert(QStringLiteral("field_%1").arg(i), QString(1000, u'y'));
    EXPECT_THROW(log.logEvent(QStringLiteral("too_many"), many), TelemetryError);
    log.logEvent(QStringLiteral("after"), {});
    lines = readLines(path);
    ASSERT_EQ(lines.size(), 7) << "only the oversized line is missing";
    EXPECT_EQ(text(parseJson(lines.first()).as_object().at("name")), QStringLiteral("event_0"));
    EXPECT_EQ(text(parseJson(lines.last()).as_object().at("name")), QStringLiteral("after"));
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

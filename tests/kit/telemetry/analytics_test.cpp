#include "app/core/flavor_config.h"
#include "app/core/service_locator.h"
#include "app/kit/telemetry/analytics_consent.h"
#include "app/kit/telemetry/analytics_identity_store.h"
#include "app/kit/telemetry/analytics_profile.h"
#include "app/kit/telemetry/analytics_profile_store.h"
#include "app/kit/telemetry/analytics_session.h"
#include "app/kit/telemetry/composite_analytics.h"
#include "app/kit/telemetry/local_analytics_sink.h"
#include "app/kit/telemetry/telemetry_analytics_sink.h"
#include "app/storage/stored_record.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "platform/telemetry/analytics_log_service.h"
#include "platform/telemetry/crash_report_service.h"
#include "platform/telemetry/local_analytics_log.h"
#include "platform/telemetry/telemetry_runtime.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::LogCapture;
using testing::ManualClock;
using testing::RecordingAnalytics;
using testing::runTask;
using testing::waitUntil;

// The real record store of the profile over a test box environment.
struct ProfileStoreFixture {
    ProfileStoreFixture() { registerRecordReader<AnalyticsProfile>(ServiceLocator::instance()); }

    AnalyticsProfile current() { return runTask(store->read()).value(); }
    bool stored() { return runTask(store->read()).has_value(); }
    void put(const AnalyticsProfile& profile) { runTask(store->write(profile)); }
    void putRaw(const QString& text) { runTask(runTask(store->box())->put(store->storageKey(), BoxValue(text))); }

    BoxTestEnvironment env;
    std::shared_ptr<AnalyticsProfileStore> store = std::make_shared<AnalyticsProfileStore>(std::make_shared<AppLogger>(), env.opener);
};

AnalyticsParams params(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    AnalyticsParams out;
    for (const auto& [key, value] : entries) out.insert(QString::fromLatin1(key), value);
    return out;
}

TEST(AnalyticsIdentityStoreTest, CreatesOneVersion4IdAndKeepsIt)
{
    auto store = std::make_shared<InMemorySecureStore>();
    AnalyticsIdentityStore identity(store);
    // Two first calls that overlap.
    auto first = identity.getOrCreate();
    auto second = identity.getOrCreate();
    const QString a = runTask(std::move(first));
    const QString b = runTask(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")).match(a).hasMatch()) << a.toStdString();
    EXPECT_EQ(store->values().value(AnalyticsIdentityStore::kStorageKey), a);
    EXPECT_EQ(store->writeCount(), 1);
    const int reads = store->readCount();
    EXPECT_EQ(runTask(identity.getOrCreate()), a);
    EXPECT_EQ(store->readCount(), reads) << "a known id is answered from memory";

    auto seeded = std::make_shared<InMemorySecureStore>();
    seeded->seed(AnalyticsIdentityStore::kStorageKey, QStringLiteral("kept-id"));
    EXPECT_EQ(runTask(AnalyticsIdentityStore(seeded).getOrCreate()), QStringLiteral("kept-id"));
    auto empty = std::make_shared<InMemorySecureStore>();
    empty->seed(AnalyticsIdentityStore::kStorageKey, QString());
    EXPECT_NE(runTask(AnalyticsIdentityStore(empty).getOrCreate()), QString());
}

TEST(CompositeAnalyticsTest, CollectionFlagGatesEverythingButTheUserId)
{
    for (const bool enabled : {true, false}) {
        auto local = std::make_shared<RecordingAnalytics>();
        auto remote = std::make_shared<RecordingAnalytics>();
        CompositeAnalytics composite({local, remote}, true);
        runTask(composite.setAnalyticsCollectionEnabled(enabled));
        runTask(composite.logEvent(QStringLiteral("search")));
        runTask(composite.logScreenView(QStringLiteral("home")));
        runTask(composite.setUserProperty(QStringLiteral("platform"), QStringLiteral("desktop")));
        runTask(composite.setUserId(QStringLiteral("anon")));
        for (const auto& sink : {local, remote}) {
            EXPECT_EQ(sink->collectionEnabled, enabled);
            EXPECT_EQ(sink->events.size(), enabled ? 1 : 0);
            EXPECT_EQ(sink->screenViews.size(), enabled ? 1 : 0);
            EXPECT_EQ(sink->userProperties.size(), enabled ? 1 : 0);
            EXPECT_EQ(sink->userId, QStringLiteral("anon"));
        }
    }
}

class RecordingLogService final : public AnalyticsLogService {
public:
    void logEvent(const QString& name, const QVariantMap& parameters) override
    {
        check();
        eventName = name;
        eventParameters = parameters;
    }
    void logScreenView(const QString& name) override { check(); screen = name; }
    void setUserId(const QString& id) override { check(); userId = id; }
    void setUserProperty(const QString& name, const QString& value) override { check(); property = {name, value}; }
    void setCollectionEnabled(bool enabled) override { check(); collection = enabled; }
    bool isCollectionEnabled() const override { return collection; }
    void check() const
    {
        if (failing) throw TelemetryError(QStringLiteral("log closed"));
    }

    bool failing = false;
    QString eventName;
    QVariantMap eventParameters;
    QString screen;
    QString userId;
    QPair<QString, QString> property;
    bool collection = true;
};

TEST(TelemetryAnalyticsSinkTest, CutsNamesAndCleansParameters)
{
    auto service = std::make_shared<RecordingLogService>();
    TelemetryAnalyticsSink sink(service, std::make_shared<AppLogger>());
    const QString longName = QString(45, u'e');
    runTask(sink.logEvent(longName, params({{"none", QVariant()}, {"flag", true}, {"off", false}, {"count", 7}, {"ratio", 0.5},
                                            {"text", QString(150, u't')}})));
    EXPECT_EQ(service->eventName, QString(40, u'e'));
    const QVariantMap& sent = service->eventParameters;
    EXPECT_FALSE(sent.contains(QStringLiteral("none")));
    EXPECT_EQ(sent.value("flag"), QVariant(QStringLiteral("true")));
    EXPECT_EQ(sent.value("off"), QVariant(QStringLiteral("false")));
    EXPECT_EQ(sent.value("count"), QVariant(7));
    EXPECT_EQ(sent.value("ratio"), QVariant(0.5));
    EXPECT_EQ(sent.value("text").toString(), QString(100, u't'));

    runTask(sink.setUserProperty(QStringLiteral("app_flavor"), QString(120, u'v')));
    EXPECT_EQ(service->property.second.size(), 100);
}

// Cutting first would leave secrets that no mask recognises any more.
TEST(TelemetryAnalyticsSinkTest, TextsAreMaskedBeforeTheyAreCut)
{
    const struct {
        const char* secret;
        qsizetype padding; // puts the 100-character cut inside the secret
    } cases[] = {
        {"ana.maria@example.com", 90},           // an e-mail address cut before its domain
        {"eyJhbGciOi.eyJzdWIiOjF9.c2lnbmF0dXJl", 75}, // a token cut to two parts
        {"http://bob:hunter2@panel.tv/get.php", 85}, // credentials cut before the host
    };
    for (const auto& c : cases) {
        const QString value = QString(c.padding, u'x') + u' ' + QString::fromLatin1(c.secret);
        auto service = std::make_shared<RecordingLogService>();
        TelemetryAnalyticsSink sink(service, std::make_shared<AppLogger>());
        runTask(sink.logEvent(QStringLiteral("account_error"), params({{"detail", value}})));
        runTask(sink.setUserProperty(QStringLiteral("last_error"), value));
        for (const QString& sent : {service->eventParameters.value("detail").toString(), service->property.second}) {
            EXPECT_LE(sent.size(), 100);
            for (const char* fragment : {"ana", "eyJzdWIi", "bob", "hunter"}) {
                EXPECT_FALSE(sent.contains(QLatin1String(fragment))) << c.secret << " -> " << sent.toStdString();
            }
        }
    }
}

TEST(TelemetryAnalyticsSinkTest, FailuresAreLoggedWithTheFullNameAndNotPassedOn)
{
    LogCapture log;
    auto service = std::make_shared<RecordingLogService>();
    service->failing = true;
    TelemetryAnalyticsSink sink(service, std::make_shared<AppLogger>());
    const QString longName = QString(45, u'e');
    EXPECT_NO_THROW(runTask(sink.logEvent(longName)));
    EXPECT_NO_THROW(runTask(sink.setUserId(QStringLiteral("anon"))));
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines()[0], QStringLiteral("[error] [@TelemetryAnalyticsSink] Analytics logEvent(") + longName + QStringLiteral(") failed: log closed"));
    EXPECT_EQ(log.lines()[1], QStringLiteral("[error] [@TelemetryAnalyticsSink] Analytics setUserId failed: log closed"));
}

TEST(AnalyticsProfileTest, EventUpdatesTable)
{
    const Instant created = Instant::fromUtcFields(2026, 1, 1, 8).value();
    const Instant now = Instant::fromUtcFields(2026, 1, 15, 12).value();
    AnalyticsProfile base = AnalyticsProfile::created(QStringLiteral("anon"), created);
    base.iptvAccountCount = 4;
    base.schemaVersion = 3;

    struct Case {
        const char* name;
        const char* event;
        AnalyticsParams parameters;
        std::function<void(AnalyticsProfile&)> expected; // nullptr: nothing to store
    };
    const std::vector<Case> cases = {
        {"open", "app_open", {}, [&](AnalyticsProfile& p) { p.appOpenCount = 1; p.lastOpenAt = now; }},
        {"screen seconds as text", "screen_time", params({{"screen_name", QStringLiteral("home")}, {"seconds", QStringLiteral("12")}}),
            [](AnalyticsProfile& p) { p.screenSecondsByName[QStringLiteral("home")] = 12; }},
        {"screen seconds 0", "screen_time", params({{"screen_name", QStringLiteral("home")}, {"seconds", 0}}), nullptr},
        {"screen without a text name", "screen_time", params({{"screen_name", 5}, {"seconds", 5}}), nullptr},
        {"heartbeat without type", "watch_heartbeat", params({{"elapsed_sec", 30}}), [](AnalyticsProfile& p) { p.totalWatchSeconds = 30; }},
        {"heartbeat with type, real", "watch_heartbeat", params({{"elapsed_sec", 9.9}, {"content_type", QStringLiteral("movie")}}),
            [](AnalyticsProfile& p) { p.totalWatchSeconds = 9; p.watchSecondsByType[QStringLiteral("movie")] = 9; }},
        {"heartbeat bad text", "watch_heartbeat", params({{"elapsed_sec", QStringLiteral("12.5")}}), nullptr},
        {"meaningful", "watch_meaningful", {}, [](AnalyticsProfile& p) { p.meaningfulWatchCount = 1; }},
        {"search", "search", {}, [](AnalyticsProfile& p) { p.searchCount = 1; }},
        {"favourite", "favorite_toggle", {}, [](AnalyticsProfile& p) { p.favoriteToggleCount = 1; }},
        {"watch later counts as favourite", "watch_later_toggle", {}, [](AnalyticsProfile& p) { p.favoriteToggleCount = 1; }},
        {"account delete to 0", "iptv_account_delete", params({{"account_count", 0}}), [](AnalyticsProfile& p) { p.iptvAccountCount = 0; }},
        {"account count absent reads 0", "iptv_account_add", {}, [](AnalyticsProfile& p) { p.iptvAccountCount = 0; }},
        {"account count -1", "iptv_account_select", params({{"account_count", -1}}), nullptr},
        {"truth value reads 0", "iptv_account_add", params({{"account_count", true}}), [](AnalyticsProfile& p) { p.iptvAccountCount = 0; }},
        {"other event", "watch_start", {}, nullptr},
    };
    for (const Case& c : cases) {
        const auto next = applyAnalyticsEvent(base, QString::fromLatin1(c.event), c.parameters, now);
        if (!c.expected) {
            EXPECT_FALSE(next.has_value()) << c.name;
            continue;
        }
        AnalyticsProfile expected = base;
        expected.schemaVersion = 1;
        c.expected(expected);
        ASSERT_TRUE(next.has_value()) << c.name;
        EXPECT_EQ(*next, expected) << c.name;
    }
}

TEST(AnalyticsProfileTest, StoredFormAndLenientReading)
{
    const Instant now = Instant::fromUtcFields(2026, 1, 15, 12).value();
    AnalyticsProfile profile = AnalyticsProfile::created(QStringLiteral("anon"), Instant::fromUtcFields(2026, 1, 1, 8, 0, 0, 250000).value());
    profile.lastOpenAt = Instant::fromUtcFields(2026, 1, 2, 9, 30, 0, 123456).value();
    profile.watchSecondsByType[QStringLiteral("live")] = 5;
    const QByteArray text = serializeJson(profile.toJson());
    EXPECT_EQ(text,
        QByteArray(R"({"schemaVersion":1,"anonId":"anon","firstOpenAt":"2026-01-01T08:00:00.250Z","lastOpenAt":"2026-01-02T09:30:00.123456Z",)"
                   R"("appOpenCount":0,"totalWatchSeconds":0,"meaningfulWatchCount":0,"watchSecondsByType":{"live":5},)"
                   R"("screenSecondsByName":{},"searchCount":0,"favoriteToggleCount":0,"iptvAccountCount":0})"));
    EXPECT_EQ(AnalyticsProfile::fromJson(parseJson(text).as_object(), now), profile);

    const AnalyticsProfile onlyVersion = AnalyticsProfile::fromJson(parseJson(R"({"schemaVersion":2.9})").as_object(), now);
    AnalyticsProfile expected = AnalyticsProfile::created(QString(), now);
    expected.schemaVersion = 2;
    EXPECT_EQ(onlyVersion, expected);

    const AnalyticsProfile lenient = AnalyticsProfile::fromJson(
        parseJson(R"({"firstOpenAt":"yesterday","watchSecondsByType":{"movie":12.5,"live":null},"screenSecondsByName":[1]})").as_object(), now);
    EXPECT_EQ(lenient.firstOpenAt, now);
    EXPECT_EQ(lenient.watchSecondsByType.value(QStringLiteral("movie")), 12);
    EXPECT_EQ(lenient.watchSecondsByType.value(QStringLiteral("live"), -1), 0);
    EXPECT_TRUE(lenient.screenSecondsByName.isEmpty());

    for (const char* bad : {R"({"appOpenCount":"3"})", R"({"anonId":7})", R"({"watchSecondsByType":{"movie":"12"}})"}) {
        EXPECT_THROW(AnalyticsProfile::fromJson(parseJson(bad).as_object(), now), AppError) << bad;
    }
}

TEST(LocalAnalyticsSinkTest, BackToBackEventsAreBothStoredAndFailuresDoNotStopTheQueue)
{
    LogCapture log;
    auto clock = std::make_shared<ManualClock>();
    ProfileStoreFixture profiles;
    profiles.put(AnalyticsProfile::created(QStringLiteral("anon"), clock->now()));
    LocalAnalyticsSink sink(profiles.store, std::make_shared<AppLogger>(), clock);

    auto first = sink.logEvent(QStringLiteral("search"));
    auto second = sink.logEvent(QStringLiteral("favorite_toggle"));
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(profiles.current().searchCount, 1);
    EXPECT_EQ(profiles.current().favoriteToggleCount, 1);

    profiles.putRaw(QStringLiteral(R"({"searchCount":"many"})"));
    runTask(sink.logEvent(QStringLiteral("search")));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[@LocalAnalyticsSink] Local analytics write failed: ")).size(), 1);
    profiles.put(AnalyticsProfile::created(QStringLiteral("anon"), clock->now()));
    runTask(sink.logEvent(QStringLiteral("search")));
    EXPECT_EQ(profiles.current().searchCount, 1) << "the queue goes on after a failed update";

    const AnalyticsProfile before = profiles.current();
    runTask(sink.logEvent(QStringLiteral("watch_start")));
    runTask(sink.setAnalyticsCollectionEnabled(false));
    runTask(sink.logEvent(QStringLiteral("search")));
    EXPECT_EQ(profiles.current(), before);
    ServiceLocator::instance().reset();
}

// The analytics session over an in-memory keychain, a text profile store and
// the telemetry layer in a temporary folder.
class AnalyticsSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlavorConfig::initialize();
        resetTelemetryForTesting();
        setTelemetryDataFolder(dir.path());
        ServiceLocator::instance().registerSingleton<SecureKeyValueStore>(secure);
        registerRecordReader<AnalyticsProfile>(ServiceLocator::instance());
    }
    void TearDown() override
    {
        resetTelemetryForTesting();
        ServiceLocator::instance().reset();
    }

    std::shared_ptr<CompositeAnalytics> start(bool remoteSwitch = true)
    {
        return runTask(startAnalyticsSession(std::make_shared<AppLogger>(), identity, fixture.store, remoteSwitch, clock));
    }

    // What reached the telemetry layer, as "kind:name" texts.
    QStringList sent() const
    {
        QStringList out;
        QFile file(QDir(crashReportsFolder()).filePath(QStringLiteral("analytics-events.jsonl")));
        if (!file.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            const json::object entry = parseJson(line).as_object();
            QString item = fromJsonString(entry.at("kind").as_string()) + u':' + fromJsonString(entry.at("name").as_string());
            if (const auto* p = entry.at("params").as_object().if_contains("open_count")) item += u'=' + QString::number(p->as_int64());
            out.append(item);
        }
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<AnalyticsIdentityStore> identity = std::make_shared<AnalyticsIdentityStore>(secure);
    ProfileStoreFixture fixture;
    ProfileStoreFixture& profiles = fixture;
};

TEST_F(AnalyticsSessionTest, FirstRunThenALaterRun)
{
    auto analytics = start();
    EXPECT_TRUE(analytics->isCollectionEnabled());
    ASSERT_EQ(analytics->sinks().size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return profiles.current().appOpenCount == 1; }));
    EXPECT_EQ(sent(), QStringList({"event:app_first_open", "event:app_open=1"}));
    const AnalyticsProfile profile = profiles.current();
    EXPECT_EQ(profile.anonId, runTask(identity->getOrCreate()));
    EXPECT_EQ(profile.firstOpenAt, clock->now());

    clock->advance(std::chrono::hours(1));
    auto later = start();
    ASSERT_TRUE(waitUntil([&] { return profiles.current().appOpenCount == 2; }));
    EXPECT_EQ(sent().mid(2), QStringList({"event:app_open=2"}));
    EXPECT_EQ(profiles.current().firstOpenAt, profile.firstOpenAt);
    EXPECT_EQ(profiles.current().lastOpenAt, clock->now());
}

TEST_F(AnalyticsSessionTest, RefusedConsentOrRemoteSwitchOffCollectsNothing)
{
    for (const bool consentOff : {true, false}) {
        runTask(runTask(fixture.store->box())->remove(fixture.store->storageKey()));
        resetTelemetryForTesting();
        setTelemetryDataFolder(dir.filePath(consentOff ? QStringLiteral("a") : QStringLiteral("b")));
        secure->seed(kAnalyticsConsentKey, consentOff ? QStringLiteral("false") : QStringLiteral("true"));
        auto analytics = start(/*remoteSwitch=*/!consentOff ? false : true);
        EXPECT_FALSE(analytics->isCollectionEnabled());
        runTask(analytics->logEvent(QStringLiteral("search")));
        runTask(analytics->logScreenView(QStringLiteral("home")));
        QCoreApplication::processEvents();
        ASSERT_TRUE(profiles.stored()) << "a first run still creates the profile";
        EXPECT_EQ(profiles.current().appOpenCount, 0);
        EXPECT_EQ(profiles.current().searchCount, 0);
        EXPECT_TRUE(sent().isEmpty());
    }
}

TEST_F(AnalyticsSessionTest, AnUnreadableProfileCountsAsAFirstRunAndIsReplaced)
{
    LogCapture log;
    profiles.putRaw(QStringLiteral(R"({"appOpenCount":"3"})"));
    start();
    ASSERT_TRUE(waitUntil([&] { return profiles.current().appOpenCount == 1; }));
    EXPECT_EQ(sent(), QStringList({"event:app_first_open", "event:app_open=1"}));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[@AnalyticsSetup] Reading analytics profile failed: ")).size(), 1);
}

} // namespace
} // namespace tavelin

/*
 * Exercises the path of a remote config reply from JSON text to an envelope, then to gate
 * decisions and feature flags. The parsing tests turn literal replies into envelopes with a fixed
 * fetch time, covering both the lenient fields and those whose wrong type raises an error. The
 * gate tests combine an envelope with the user's marks to decide which offers are pending. The
 * flag tests apply a state to process-wide singletons, so their fixture resets these after each
 * test, and the last one waits for an asynchronous result before checking it.
 */
#include "app/core/service_locator.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/config/remote_config_envelope.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavelin {
namespace {

using testing::waitUntil;

// Passed to every parse as the fetch time, so whole envelopes can be compared for equality without
// depending on the clock.
const Instant kNow = Instant::fromUtcFields(2026, 3, 1, 9, 30).value().toLocal();

// Leaves the user's marks at their defaults, so a gate decision on the result depends on the
// envelope alone.
AppGateState stateOf(const RemoteConfigEnvelope& envelope)
{
    AppGateState state;
    state.envelope = envelope;
    return state;
}

// The text must hold a JSON object at its top level, since it is read with as_object() before the
// reply parser sees it.
RemoteConfigEnvelope parse(const char* text)
{
    return parseRemoteConfigReply(parseJson(QByteArray(text)).as_object(), kNow);
}

TEST(RemoteConfigParseTest, ReadsEveryPartOfAFullReply)
{
    const RemoteConfigEnvelope envelope = parse(R"({
        "config": {"support_enabled": false, "terms_url": "https://tavelin.tv/terms", "limit": 3},
        "update": {"status": "optional", "latest_version": "2.1.0", "latest_build": 210, "store_url": "https://tavelin.tv/get",
                   "release_notes": {"en": "Faster start", "tr": "Daha hızlı açılış"}},
        "maintenance": {"title": {"en": "Down"}, "body": {"en": "Back soon"}, "ends_at": "2026-03-01T11:45:00Z"},
        "announcement": {"id": "a-7", "severity": "critical", "dismissible": false, "title": {"en": "News"},
                         "body": {"en": "Read this"}, "action_url": "https://tavelin.tv/news"}})");

    // Comparing serialized text also checks that the flags keep their order and their JSON types:
    // false stays a boolean and 3 stays a number.
    EXPECT_EQ(serializeJson(envelope.flags()), QByteArray(R"({"support_enabled":false,"terms_url":"https://tavelin.tv/terms","limit":3})"));
    EXPECT_EQ(envelope.update.status, AppUpdateStatus::optional);
    EXPECT_EQ(envelope.update.latestVersion, QStringLiteral("2.1.0"));
    EXPECT_EQ(envelope.update.latestBuild, 210);
    EXPECT_EQ(envelope.update.storeUrl, QStringLiteral("https://tavelin.tv/get"));
    EXPECT_EQ(envelope.update.releaseNotes.resolve(QStringLiteral("tr")), QStringLiteral("Daha hızlı açılış"));
    // ASSERT stops the test here if the notice is absent, because the next line dereferences the
    // optional.
    ASSERT_TRUE(envelope.maintenance);
    EXPECT_EQ(envelope.maintenance->endsAt, Instant::fromUtcFields(2026, 3, 1, 11, 45).value().toLocal()) << "ends_at becomes local time";
    ASSERT_TRUE(envelope.announcement);
    EXPECT_EQ(envelope.announcement->id, QStringLiteral("a-7"));
    EXPECT_EQ(envelope.announcement->severity, AnnouncementSeverity::critical);
    EXPECT_FALSE(envelope.announcement->dismissible);
    EXPECT_EQ(envelope.announcement->actionUrl, QStringLiteral("https://tavelin.tv/news"));
    EXPECT_EQ(envelope.fetchedAt, kNow);
}

// One reply field in, one read value out.
struct FieldCase {
    // Becomes the suffix of the generated test name, so it has to be unique and made of characters
    // GoogleTest accepts there.
    const char* name;
    const char* reply;
    // A predicate instead of an expected value, so that rows can check members of different types
    // or the envelope as a whole.
    std::function<bool(const RemoteConfigEnvelope&)> holds;
};

class RemoteConfigFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RemoteConfigFieldTest, ReadsTheFieldLeniently)
{
    const FieldCase& row = GetParam();
    const RemoteConfigEnvelope envelope = parse(row.reply);
    EXPECT_TRUE(row.holds(envelope)) << row.reply;
}

// Rows show what each field does with odd input. Builds truncate towards zero, so 7.9 gives 7 and
// -7.9 gives -7, while 1e300 and "12a" give no build. Enum texts match by exact case, and
// unmatched ones fall back to none or info. An empty maintenance object still blocks the gate, but
// null or text means no maintenance. An announcement needs a non-empty text id, which is why the
// severity, dismissible and action_url rows supply "a" before dereferencing it.
INSTANTIATE_TEST_SUITE_P(Fields, RemoteConfigFieldTest, ::testing::Values(
    FieldCase{"emptyReplyIsTheDefault", "{}", [](const auto& e) { return e == RemoteConfigEnvelope{RemoteConfigEnvelope::emptyFlagMap(), {}, {}, {}, kNow}; }},
    FieldCase{"configNotAnObject", R"({"config": [1, 2]})", [](const auto& e) { return e.flags().empty(); }},
    FieldCase{"updateNotAnObject", R"({"update": "required"})", [](const auto& e) { return e.update == AppUpdateInfo{}; }},
    FieldCase{"statusIsExact", R"({"update": {"status": "Required"}})", [](const auto& e) { return e.update.status == AppUpdateStatus::none; }},
    FieldCase{"statusNull", R"({"update": {"status": null, "latest_version": null}})", [](const auto& e) { return e.update == AppUpdateInfo{}; }},
    FieldCase{"buildFromText", R"({"update": {"latest_build": "123"}})", [](const auto& e) { return e.update.latestBuild == 123; }},
    FieldCase{"buildFromBadText", R"({"update": {"latest_build": "12a"}})", [](const auto& e) { return !e.update.latestBuild; }},
    FieldCase{"buildFromReal", R"({"update": {"latest_build": 7.9}})", [](const auto& e) { return e.update.latestBuild == 7; }},
    FieldCase{"buildFromNegativeReal", R"({"update": {"latest_build": -7.9}})", [](const auto& e) { return e.update.latestBuild == -7; }},
    FieldCase{"buildFromHugeReal", R"({"update": {"latest_build": 1e300}})", [](const auto& e) { return !e.update.latestBuild; }},
    FieldCase{"buildFromBool", R"({"update": {"latest_build": true}})", [](const auto& e) { return !e.update.latestBuild; }},
    FieldCase{"emptyStoreUrl", R"({"update": {"store_url": ""}})", [](const auto& e) { return !e.update.storeUrl; }},
    FieldCase{"maintenanceEmptyObjectBlocks", R"({"maintenance": {}})",
        [](const auto& e) { return e.maintenance == MaintenanceNotice{} && isGateBlocking(stateOf(e)); }},
    FieldCase{"maintenanceNull", R"({"maintenance": null})", [](const auto& e) { return !e.maintenance; }},
    FieldCase{"maintenanceText", R"({"maintenance": "soon"})", [](const auto& e) { return !e.maintenance; }},
    FieldCase{"endsAtUnparsable", R"({"maintenance": {"ends_at": "tomorrow"}})", [](const auto& e) { return e.maintenance && !e.maintenance->endsAt; }},
    FieldCase{"endsAtEmpty", R"({"maintenance": {"ends_at": ""}})", [](const auto& e) { return e.maintenance && !e.maintenance->endsAt; }},
    FieldCase{"announcementWithoutId", R"({"announcement": {"title": {"en": "x"}}})", [](const auto& e) { return !e.announcement; }},
    FieldCase{"announcementEmptyId", R"({"announcement": {"id": ""}})", [](const auto& e) { return !e.announcement; }},
    FieldCase{"announcementNumericId", R"({"announcement": {"id": 5}})", [](const auto& e) { return !e.announcement; }},
    FieldCase{"severityIsExact", R"({"announcement": {"id": "a", "severity": "Warning"}})",
        [](const auto& e) { return e.announcement->severity == AnnouncementSeverity::info; }},
    FieldCase{"severityWarning", R"({"announcement": {"id": "a", "severity": "warning"}})",
        [](const auto& e) { return e.announcement->severity == AnnouncementSeverity::warning; }},
    FieldCase{"dismissibleTextFalseStaysDismissible", R"({"announcement": {"id": "a", "dismissible": "false"}})",
        [](const auto& e) { return e.announcement->dismissible; }},
    FieldCase{"emptyActionUrl", R"({"announcement": {"id": "a", "action_url": ""}})", [](const auto& e) { return !e.announcement->actionUrl; }}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(RemoteConfigParseTest, TheTypesOfStatusVersionAndSeverityAreStrict)
{
    // A wrong type throws here, unlike an unknown text, which falls back to a default. Null is not
    // a wrong type for status or latest_version: it reads as absent, as the statusNull row shows.
    for (const char* reply : {R"({"update": {"status": 2}})", R"({"update": {"latest_version": 2.1}})",
             R"({"update": {"status": ["optional"]}})", R"({"announcement": {"id": "a", "severity": 1}})"}) {
        EXPECT_THROW(parse(reply), RemoteConfigFieldError) << reply;
    }
    // Only keys the parser does not know are reported, so config and update are left out and
    // banner remains.
    EXPECT_EQ(unknownRemoteConfigKeys(parseJson(QByteArray(R"({"config": {}, "banner": 1, "update": {}})")).as_object()),
        QStringList{QStringLiteral("banner")});
}

TEST(LocalizedTextTest, KeepsNonBlankTextsUnderLowerCaseCodesInOrder)
{
    // Five entries shrink to two: the blank "EN" and the numeric "fr" are dropped, "De" is stored
    // as de, and "IT" and "it" fall together under one code.
    const json::value notes = parseJson(QByteArray(R"({"EN": "   ", "De": " Neu ", "fr": 3, "IT": "Nuovo", "it": "Nuova"})"));
    const LocalizedText text = LocalizedText::fromJson(&notes);
    ASSERT_EQ(text.entries().size(), 2);
    EXPECT_EQ(text.entries()[0], qMakePair(QStringLiteral("de"), QStringLiteral(" Neu "))) << "kept untrimmed";
    EXPECT_EQ(text.entries()[1], qMakePair(QStringLiteral("it"), QStringLiteral("Nuova"))) << "a later equal code replaces the text";
    EXPECT_EQ(text.resolve(QStringLiteral("fr")), QStringLiteral(" Neu ")) << "no English: the first text";
    // The requested code is matched without regard to case, as the stored codes are lower case.
    EXPECT_EQ(text.resolve(QStringLiteral("IT")), QStringLiteral("Nuova"));

    // Turkish comes first here on purpose: getting "Hello" for Spanish proves that English is
    // preferred to the first entry.
    const json::value withEnglish = parseJson(QByteArray(R"({"tr": "Merhaba", "en": "Hello"})"));
    EXPECT_EQ(LocalizedText::fromJson(&withEnglish).resolve(QStringLiteral("es")), QStringLiteral("Hello"));
    const json::value empty = parseJson(QByteArray("{}"));
    EXPECT_EQ(LocalizedText::fromJson(&empty).resolve(QStringLiteral("en")), QString());
    const json::value notAnObject = parseJson(QByteArray(R"("Hello")"));
    EXPECT_TRUE(LocalizedText::fromJson(&notAnObject).isEmpty());
    // Reduces a locale name to its language part, the form in which texts are keyed.
    EXPECT_EQ(languageCodeOf(QStringLiteral("de_DE")), QStringLiteral("de"));
}

TEST(PendingOffersTest, UpdateAndAnnouncementFollowTheUsersMarks)
{
    // One state is changed step by step, so each expectation depends on the marks left by the
    // earlier lines and the steps cannot be reordered freely.
    AppGateState state;
    state.envelope.update.status = AppUpdateStatus::optional;
    state.envelope.update.latestVersion = QStringLiteral("2.0");
    state.envelope.update.latestBuild = 41;
    state.skippedUpdateBuild = 41;
    EXPECT_FALSE(pendingOptionalUpdate(state)) << "skipped 41, latest 41";
    state.envelope.update.latestBuild = 42;
    EXPECT_TRUE(pendingOptionalUpdate(state)) << "a newer build is offered";
    // The skip mark is still 41, but without a latest build there is nothing for it to match.
    state.envelope.update.latestBuild.reset();
    EXPECT_TRUE(pendingOptionalUpdate(state)) << "no build number: pending whatever was skipped";
    // Putting off is matched by version text, separately from the skip mark, which is matched by
    // build.
    state.updateLaterVersion = QStringLiteral("2.0");
    EXPECT_FALSE(pendingOptionalUpdate(state)) << "put off for this run";
    state.envelope.update.latestVersion = QStringLiteral("2.1");
    EXPECT_TRUE(pendingOptionalUpdate(state)) << "another version is a new offer";
    // A required update is not an optional offer; it blocks the gate instead, even though version
    // 2.1 was pending a moment ago.
    state.envelope.update.status = AppUpdateStatus::required;
    EXPECT_FALSE(pendingOptionalUpdate(state));
    EXPECT_TRUE(isGateBlocking(state));

    // The update is still required at this point, and that does not stop an announcement from
    // being pending.
    state.envelope.announcement = Announcement();
    state.envelope.announcement->id = QStringLiteral("a1");
    EXPECT_TRUE(pendingAnnouncement(state));
    state.seenAnnouncementId = QStringLiteral("a1");
    EXPECT_FALSE(pendingAnnouncement(state));
    state.envelope.announcement->id = QStringLiteral("a2");
    EXPECT_TRUE(pendingAnnouncement(state)) << "a new id is shown";
    // The seen mark still names a1, so the closed mark alone hides a2; either mark is enough when
    // its id matches.
    state.closedAnnouncementId = QStringLiteral("a2");
    EXPECT_FALSE(pendingAnnouncement(state));
}

class FeatureFlagsTest : public ::testing::Test {
protected:
    // Flags and registered services live in singletons, so without these resets one test's
    // switches and recorders would reach the next.
    void TearDown() override
    {
        FeatureFlags::instance().reset();
        ServiceLocator::instance().reset();
    }
    // Builds a state whose envelope carries only the given flags, which must be a JSON object; the
    // map is shared as const.
    static AppGateState stateWith(const char* flags)
    {
        AppGateState state;
        state.envelope.flagMap = std::make_shared<const json::object>(parseJson(QByteArray(flags)).as_object());
        return state;
    }
};

TEST_F(FeatureFlagsTest, OnlyTheJsonBooleanFalseSwitchesOff)
{
    const json::object flags = parseJson(QByteArray(R"({"a": false, "b": "false", "c": 0, "d": null, "e": true})")).as_object();
    EXPECT_FALSE(readRemoteBool(flags, QStringLiteral("a")));
    // Text "false", 0 and null all count as on, as does a missing key, since the fallback is true
    // unless the caller passes another.
    for (const char* key : {"b", "c", "d", "e", "missing"}) EXPECT_TRUE(readRemoteBool(flags, QString::fromLatin1(key))) << key;
    EXPECT_FALSE(readRemoteBool(flags, QStringLiteral("missing"), false));

    applyRemoteConfig(stateWith(R"({"support_enabled": "false"})"));
    EXPECT_TRUE(FeatureFlags::instance().supportEnabled());
    applyRemoteConfig(stateWith(R"({"support_enabled": false})"));
    EXPECT_FALSE(FeatureFlags::instance().supportEnabled());
    // A key absent from the applied config leaves its switch on, even when another switch is
    // turned off.
    EXPECT_TRUE(FeatureFlags::instance().signupEnabled());
}

TEST_F(FeatureFlagsTest, TheSummaryNamesTheThreeSwitchesInOrder)
{
    // With no keys given all three switches are on, so this shows the full order; a switched-off
    // name is left out, and "none" stands for an empty list.
    applyRemoteConfig(stateWith("{}"));
    EXPECT_EQ(featureFlagsSummary(), QStringLiteral("m3u_mode,stalker_mag,tv_qr_login"));
    applyRemoteConfig(stateWith(R"({"stalker_mag_enabled": false})"));
    EXPECT_EQ(featureFlagsSummary(), QStringLiteral("m3u_mode,tv_qr_login"));
    applyRemoteConfig(stateWith(R"({"m3u_mode_enabled": false, "stalker_mag_enabled": false, "tv_qr_login_enabled": false})"));
    EXPECT_EQ(featureFlagsSummary(), QStringLiteral("none"));
}

TEST_F(FeatureFlagsTest, ApplyingSetsCollectionToConsentAndTheSwitchAndPublishesTheSummary)
{
    ServiceLocator& locator = ServiceLocator::instance();
    auto analytics = std::make_shared<testing::RecordingAnalytics>();
    auto store = std::make_shared<InMemorySecureStore>();
    auto crash = std::make_shared<testing::RecordingCrashReporter>();

    // Before start-up registers them, only the switches change.
    applyRemoteConfig(stateWith(R"({"analytics_enabled": false})"), locator);
    EXPECT_FALSE(FeatureFlags::instance().analyticsEnabled());

    // Registered under the interface types, while the test keeps the concrete pointers to seed the
    // store and read what was recorded.
    locator.registerSingleton<AnalyticsService>(analytics);
    locator.registerSingleton<SecureKeyValueStore>(store);
    locator.registerSingleton<CrashReporter>(crash);
    struct Row {
        const char* flags;
        const char* consent; // nullptr: never asked
        bool collecting;
    };
    // Collection needs both the switch and consent. Never asked counts as consent, "false"
    // refuses, and "yes" allows because it is not "false". In the third row the switch is off,
    // which wins over consent "true". The first row also shows that an absent key turns the switch
    // back on after the earlier apply set it to false.
    for (const Row& row : {Row{"{}", nullptr, true}, Row{"{}", "false", false}, Row{R"({"analytics_enabled": false})", "true", false},
             Row{R"({"analytics_enabled": true})", "yes", true}}) {
        // The store is kept between rows and a null consent seeds nothing, so the never-asked row
        // has to come first.
        if (row.consent) store->seed(QStringLiteral("analytics_enabled"), QString::fromLatin1(row.consent));
        // Cleared so that the wait below ends on this row's value and not on the one left by the
        // previous row.
        analytics->collectionEnabled.reset();
        applyRemoteConfig(stateWith(row.flags), locator);
        ASSERT_TRUE(waitUntil([&] { return analytics->collectionEnabled.has_value(); })) << row.flags;
        EXPECT_EQ(*analytics->collectionEnabled, row.collecting) << row.flags << " consent " << (row.consent ? row.consent : "none");
    }
    // Holds the same text as featureFlagsSummary(); no row touches those three switches, so all
    // the names appear.
    EXPECT_EQ(crash->customKeys.value(QStringLiteral("feature_flags")).toString(), QStringLiteral("m3u_mode,stalker_mag,tv_qr_login"));

    // A keychain that cannot be read gives no consent.
    store->setFailing(InMemorySecureStore::Operation::read, true);
    analytics->collectionEnabled.reset();
    applyRemoteConfig(stateWith("{}"), locator);
    ASSERT_TRUE(waitUntil([&] { return analytics->collectionEnabled.has_value(); }));
    EXPECT_FALSE(*analytics->collectionEnabled);
}

} // namespace
} // namespace tavelin

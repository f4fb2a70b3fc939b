#include "app/catalog/artwork/artwork_cache_size.h"
#include "app/core/service_locator.h"
#include "app/kit/localization/translator.h"
#include "platform/backend/backend_client.h"
#include "platform/imagecache/artwork_image_cache.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "platform/telemetry/telemetry_runtime.h"
#include "tests/journeys/journey_fixture.h"
#include "tests/support/fake_xtream_panel.h"
#include "tests/support/quick_items.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace tavelin::testing {
namespace {

QString t(const char* key, const QVariantMap& arguments = {}) { return ServiceLocator::instance().get<Translator>()->t(QString::fromLatin1(key), arguments); }

// A provider's panel on loopback with a few films, each with its poster.
struct PosterPanel {
    PosterPanel()
    {
        server.listen();
        panel.addAccount({QStringLiteral("viewer"), QStringLiteral("secret")});
        for (const char* action : {"get_live_categories", "get_live_streams", "get_series_categories", "get_series"}) {
            panel.setReply(QString::fromLatin1(action), ScriptedResponse::json("[]"));
        }
        panel.setReply(QStringLiteral("get_vod_categories"), ScriptedResponse::json(R"([{"category_id":"7","category_name":"Test films"}])"));
        QByteArray films = "[";
        for (int i = 0; i < 6; ++i) {
            films += QStringLiteral(R"(%1{"num":%2,"stream_id":%3,"name":"Poster film %2","category_id":"7","container_extension":"mp4",)"
                                    R"("added":"1700000000","stream_icon":"%4/poster/%2.png"})")
                         .arg(i == 0 ? QString() : QStringLiteral(","))
                         .arg(i + 1)
                         .arg(600 + i)
                         .arg(server.baseUrl())
                         .toUtf8();
        }
        films += "]";
        filmsReply = ScriptedResponse::json(films);
        panel.setReply(QStringLiteral("get_vod_streams"), filmsReply);
        server.onAny([](const RecordedRequest& request) {
            QImage image(300, 450, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((QFileInfo(QString::fromUtf8(request.path)).baseName().toInt() * 47) % 360, 140, 170));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return ScriptedResponse::text(bytes, 200, "image/png");
        });
    }
    int filmListRequests() const
    {
        int count = 0;
        for (const RecordedRequest& request : panel.requests()) count += request.queryValue(QStringLiteral("action")) == QStringLiteral("get_vod_streams");
        return count;
    }

    ScriptedHttpServer server;
    FakeXtreamPanel panel{server};
    ScriptedResponse filmsReply;
};

// Every file of the folder (names and contents), to see that nothing was written.
QMap<QString, QByteArray> filesIn(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) files.insert(QDir(folder).relativeFilePath(file.fileName()), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return files;
}

class SettingsJourneyScreenTest : public JourneyScreenTest {
protected:
    // Signed in with the sample playlist, on home.
    void startOnHome()
    {
        ASSERT_EQ(startProgram(), QStringLiteral("login"));
        signIn(LocalServices::kDemoEmail, LocalServices::kDemoPassword);
        QQuickItem* card = addPlaylistAccount(QStringLiteral("Samples"), services.playlistUrl());
        ASSERT_NE(card, nullptr);
        openHomeWith(card);
    }
    // The settings tab of home, its load done.
    QQuickItem* openSettings()
    {
        click(waitForItem(QStringLiteral("settingsButton")));
        QQuickItem* settings = waitForItem(QStringLiteral("desktopSettingsPage"));
        if (settings) waitUntil([&] { return !settings->property("settings").value<QObject*>()->property("loading").toBool(); }, kPatience);
        return settings;
    }
    QQuickItem* openSection(const QString& name)
    {
        click(waitForItem(QStringLiteral("settingsNavItem-") + name));
        return waitForItem(QStringLiteral("settingsSection-") + name);
    }
    QString navLabel(const QString& section) { return textOf(findItem(findInWindow(QStringLiteral("settingsNavItem-") + section), QStringLiteral("navLabel"))); }
    QString sectionTitle(const QString& section) { return textOf(findItem(findInWindow(QStringLiteral("settingsSection-") + section), QStringLiteral("sectionTitle"))); }
    // A step's picture in the language the program shows.
    void stepIn(const QString& name, const QString& language)
    {
        if (!screenshotsWanted()) return;
        EXPECT_FALSE(keepScreenshot(window(), QStringLiteral("journey-%1").arg(journey), name, language).isEmpty()) << name.toStdString();
    }
    QString tabLabel(int tab)
    {
        QQuickItem* button = findInWindow(QStringLiteral("tabButton-%1").arg(tab));
        return button ? button->property("label").toString() : QStringLiteral("<none>");
    }
};

// From home the settings lead to the accounts page, where a second account
// is added, back, to the favourites, back, and out to the login page.
TEST_F(SettingsJourneyScreenTest, TheSettingsLeadToTheAccountsTheFavouritesAndOutToTheLogin)
{
    journey = 5;
    PosterPanel panel;
    startOnHome();
    ASSERT_NE(openSettings(), nullptr);
    EXPECT_EQ(textOf(waitForItem(QStringLiteral("profileEmail"))), LocalServices::kDemoEmail);
    step(QStringLiteral("settings-account"));

    openSection(QStringLiteral("sources"));
    EXPECT_EQ(textOf(findItem(findInWindow(QStringLiteral("activeSourceRow")), QStringLiteral("infoValue"))), QStringLiteral("Samples"));
    step(QStringLiteral("settings-sources"));
    click(findInWindow(QStringLiteral("manageSourcesButton")));
    ASSERT_TRUE(waitForAccountsPage());
    EXPECT_EQ(routes(), (QStringList{QStringLiteral("home"), QStringLiteral("account-management")})) << "over home";
    QQuickItem* second = addPanelAccount(QStringLiteral("Poster panel"), panel.panel.url(), QStringLiteral("viewer"), QStringLiteral("secret"));
    ASSERT_NE(second, nullptr);
    step(QStringLiteral("second-account"));

    press(Qt::Key_Escape);
    ASSERT_NE(waitForPage(QStringLiteral("homePage")), nullptr);
    EXPECT_EQ(routes(), QStringList{QStringLiteral("home")});
    ASSERT_NE(waitForItem(QStringLiteral("favoritesButton")), nullptr) << "home is back on its settings";
    click(findInWindow(QStringLiteral("favoritesButton")));
    ASSERT_NE(waitForPage(QStringLiteral("favoritesPage")), nullptr);
    step(QStringLiteral("favourites"));
    backHome();

    openSection(QStringLiteral("account"));
    click(waitForItem(QStringLiteral("signOutButton")));
    QQuickItem* question = waitForItem(QStringLiteral("logoutDialog"));
    ASSERT_NE(question, nullptr);
    step(QStringLiteral("sign-out-question"));
    click(findItem(question, QStringLiteral("dialogButton-dialog_logout_title")));
    ASSERT_NE(waitForPage(QStringLiteral("loginPage")), nullptr);
    EXPECT_EQ(routes(), QStringList{QStringLiteral("login")}) << "login is the only page";
    step(QStringLiteral("login"));

    // Signed out for good: the next start asks for the sign-in.
    stopProgram();
    EXPECT_EQ(startProgram(), QStringLiteral("login"));
}

// A language chip switches every text at once, and the choice survives a
// restart, both ways.
TEST_F(SettingsJourneyScreenTest, AnotherLanguageSwitchesEveryTextAtOnceAndStaysOverARestart)
{
    journey = 6;
    startOnHome();
    ASSERT_NE(openSettings(), nullptr);
    openSection(QStringLiteral("appearance"));
    // The sample playlist has channels only: live TV is the one content tab.
    EXPECT_EQ(tabLabel(2), QStringLiteral("Live TV"));

    click(findInWindow(QStringLiteral("languageChip-de_DE")));
    EXPECT_EQ(tabLabel(2), QStringLiteral("Live-TV"));
    EXPECT_EQ(navLabel(QStringLiteral("account")), QStringLiteral("Konto"));
    EXPECT_EQ(sectionTitle(QStringLiteral("appearance")), QStringLiteral("DARSTELLUNG"));
    EXPECT_TRUE(findInWindow(QStringLiteral("languageChip-de_DE"))->property("selected").toBool());
    stepIn(QStringLiteral("german"), QStringLiteral("de-DE"));

    stopProgram();
    ASSERT_EQ(startProgram(), QStringLiteral("home"));
    ASSERT_NE(waitForPage(QStringLiteral("homePage")), nullptr);
    EXPECT_EQ(tabLabel(2), QStringLiteral("Live-TV")) << "the choice was kept";
    ASSERT_NE(openSettings(), nullptr);
    EXPECT_EQ(navLabel(QStringLiteral("about")), QStringLiteral("Über Tavelin"));
    stepIn(QStringLiteral("after-restart"), QStringLiteral("de-DE"));

    openSection(QStringLiteral("appearance"));
    click(findInWindow(QStringLiteral("languageChip-en_US")));
    EXPECT_EQ(tabLabel(2), QStringLiteral("Live TV"));
    EXPECT_EQ(navLabel(QStringLiteral("account")), QStringLiteral("Account"));
    stopProgram();
    ASSERT_EQ(startProgram(), QStringLiteral("home"));
    ASSERT_NE(waitForPage(QStringLiteral("homePage")), nullptr);
    EXPECT_EQ(tabLabel(2), QStringLiteral("Live TV"));
    step(QStringLiteral("after-restart"));
}

// Clearing the cache empties the artwork folder and drops the account's
// catalogue: the next home loads it from the provider again.
TEST_F(SettingsJourneyScreenTest, ClearingTheCacheEmptiesTheArtworkAndHomeLoadsFromTheProviderAgain)
{
    journey = 7;
    // The artwork folder lies under the temporary folder: one of this journey's own.
    const QByteArray savedTemp = qgetenv("TMPDIR");
    QDir(dataFolders.path()).mkpath(QStringLiteral("tmp"));
    qputenv("TMPDIR", dataFolders.filePath(QStringLiteral("tmp")).toLocal8Bit());
    const QString artwork = dataFolders.filePath(QStringLiteral("tmp/") + ArtworkCacheSettings::kKey);
    PosterPanel panel;

    ASSERT_EQ(startProgram(), QStringLiteral("login"));
    signIn(LocalServices::kDemoEmail, LocalServices::kDemoPassword);
    QQuickItem* card = addPanelAccount(QStringLiteral("Poster panel"), panel.panel.url(), QStringLiteral("viewer"), QStringLiteral("secret"));
    ASSERT_NE(card, nullptr);
    openHomeWith(card);
    openTab(0);
    ASSERT_TRUE(waitUntil([&] { return sumDirectorySize(artwork).value_or(0) > 0; }, kPatience)) << "the posters were not kept";
    ASSERT_NE(openSettings(), nullptr);
    openSection(QStringLiteral("about"));
    const QString kept = formatByteSize(*sumDirectorySize(artwork));
    ASSERT_TRUE(waitUntil([&] { return textOf(findInWindow(QStringLiteral("cacheSubtitle"))) == t("settings_cache_subtitle", {{QStringLiteral("size"), kept}}); }, kPatience))
        << textOf(findInWindow(QStringLiteral("cacheSubtitle"))).toStdString() << " for " << kept.toStdString();
    step(QStringLiteral("cache-size"));

    click(findInWindow(QStringLiteral("cacheSettingsTile")));
    QQuickItem* question = waitForItem(QStringLiteral("clearCacheDialog"));
    ASSERT_NE(question, nullptr);
    step(QStringLiteral("clear-question"));
    click(findItem(question, QStringLiteral("dialogButton-settings_cache_clear_action")));
    ASSERT_TRUE(waitUntil([&] { return textOf(findInWindow(QStringLiteral("cacheSubtitle"))) == t("settings_cache_cleared"); }, kPatience));
    EXPECT_EQ(formatByteSize(runTask(measureArtworkCache(artwork)).value_or(-1)), QStringLiteral("0 B"));
    step(QStringLiteral("cache-cleared"));

    // Without a cached catalogue the next start waits for the provider,
    // which is slow this time: the skeleton shows until its films come.
    const int asked = panel.filmListRequests();
    ScriptedResponse slow = panel.filmsReply;
    slow.headerDelay = Milliseconds(2500);
    panel.panel.setReply(QStringLiteral("get_vod_streams"), slow);
    stopProgram();
    ASSERT_EQ(startProgram(), QStringLiteral("home"));
    ASSERT_NE(waitForItem(QStringLiteral("contentSkeleton")), nullptr) << "home came from a cache";
    step(QStringLiteral("home-from-the-provider"));
    ASSERT_NE(waitForItem(QStringLiteral("contentTabPage")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return tileTitles().contains(QStringLiteral("Poster film 1")); }, kPatience)) << tileTitles().join(u',').toStdString();
    EXPECT_GT(panel.filmListRequests(), asked);
    qputenv("TMPDIR", savedTemp);
}

// A main-thread hang the watchdog is sure to report. Its once-a-second
// ticks call a ping late only when one of them finds it 5 s old; the ping
// goes out at the first tick of the hang, up to a second in, and the fifth
// tick after it may find it a hair under 5 s, so only the sixth is sure.
constexpr unsigned long kSurelyReportedHangMs = 7500;

// With the consent turned off the program collects nothing more: no
// analytics line and no crash report is written, and what was kept stays.
TEST_F(SettingsJourneyScreenTest, WithoutConsentNoAnalyticsLineAndNoCrashReportIsWritten)
{
    journey = 8;
    startOnHome();
    const QString folder = crashReportsFolder();
    const QString analyticsLog = QDir(folder).filePath(QStringLiteral("analytics-events.jsonl"));
    const auto reports = [&] {
        QStringList names = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
        return names;
    };
    // What the program writes while the user consents: a line for opening a
    // channel, and a report for a main thread that hangs for longer than 5 s.
    const qint64 linesBefore = QFileInfo(analyticsLog).size();
    const int reportsBefore = reports().size();
    openTab(2);
    openDetail(QStringLiteral("Sample live channel"));
    backHome();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(analyticsLog).size() > linesBefore; }, kPatience)) << "nothing is collected even with consent";
    QThread::msleep(kSurelyReportedHangMs);
    ASSERT_TRUE(waitUntil([&] { return reports().size() > reportsBefore; }, kPatience)) << "the hang was not reported";

    ASSERT_NE(openSettings(), nullptr);
    openSection(QStringLiteral("about"));
    QQuickItem* consent = waitForItem(QStringLiteral("consentSwitch"));
    ASSERT_TRUE(consent->property("checked").toBool());
    click(findInWindow(QStringLiteral("analyticsConsentSwitch")));
    ASSERT_TRUE(waitUntil([&] { return !consent->property("checked").toBool(); }, kPatience));
    step(QStringLiteral("consent-off"));
    const QMap<QString, QByteArray> kept = filesIn(folder);
    ASSERT_FALSE(kept.isEmpty());

    openTab(2);
    openDetail(QStringLiteral("Sample live channel"));
    backHome();
    QThread::msleep(kSurelyReportedHangMs);
    // Time for a late report or line to land.
    (void)waitUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(filesIn(folder), kept) << "something was written after the consent was withdrawn";

    // The choice holds over a restart.
    stopProgram();
    ASSERT_EQ(startProgram(), QStringLiteral("home"));
    ASSERT_NE(openSettings(), nullptr);
    openSection(QStringLiteral("about"));
    QQuickItem* afterRestart = waitForItem(QStringLiteral("consentSwitch"));
    ASSERT_NE(afterRestart, nullptr);
    EXPECT_TRUE(waitUntil([&] { return !afterRestart->property("checked").toBool(); }, kPatience)) << "the stored refusal is shown";
    QThread::msleep(kSurelyReportedHangMs);
    (void)waitUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(filesIn(folder), kept);
}

// The names of the boxes the program keeps under the folder that hold a
// user's account or a catalogue.
QStringList userBoxesIn(const QString& folder)
{
    static const QStringList kPrefixes{QStringLiteral("cachedaccount_"), QStringLiteral("cachedmovie"), QStringLiteral("cachedseries"),
        QStringLiteral("cachedlivestream"), QStringLiteral("cachedmediacategory"), QStringLiteral("cachedepgdata"), QStringLiteral("listsignature")};
    QStringList names;
    QDirIterator it(folder, {QStringLiteral("*.box")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).completeBaseName();
        if (std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](const QString& prefix) { return name.startsWith(prefix); })) names.append(name);
    }
    names.sort();
    return names;
}

// A forgotten password, from the sign-in page: the mailed code and the new
// password set it, the message stays on screen on the sign-in page the
// reset's sign-out leads to, and the new password signs in.
TEST_F(SettingsJourneyScreenTest, AForgottenPasswordIsResetByTheMailedCodeAndTheNewOneSignsIn)
{
    journey = 9;
    ASSERT_EQ(startProgram(), QStringLiteral("login"));
    ASSERT_NE(waitForPage(QStringLiteral("loginPage")), nullptr);
    click(waitForItem(QStringLiteral("forgotPasswordLink")));
    ASSERT_NE(waitForPage(QStringLiteral("forgotPasswordPage")), nullptr);
    step(QStringLiteral("forgot-email"));
    type(find(QStringLiteral("emailField")), LocalServices::kDemoEmail);
    click(find(QStringLiteral("sendCodeButton")));
    ASSERT_NE(waitForItem(QStringLiteral("codeField"), [this] { return find(QStringLiteral("codeField")); }), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !services.mailedCodes(LocalServices::kDemoEmail).isEmpty(); }, kPatience));
    const QString code = services.mailedCodes(LocalServices::kDemoEmail).last();
    step(QStringLiteral("forgot-code"));

    const QString wrong = code == u"111111" ? QStringLiteral("222222") : QStringLiteral("111111");
    type(find(QStringLiteral("codeField")), wrong);
    type(find(QStringLiteral("newPasswordField")), QStringLiteral("a new secret 1"));
    type(find(QStringLiteral("confirmPasswordField")), QStringLiteral("a new secret 1"));
    click(find(QStringLiteral("resetButton")));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("errorLine"))) == t("error_verification_code_invalid"); }, kPatience));
    step(QStringLiteral("forgot-wrong-code"));

    QQuickItem* codeInput = findItem(find(QStringLiteral("codeField")), QStringLiteral("fieldInput"));
    codeInput->setProperty("text", QString());
    type(find(QStringLiteral("codeField")), code);
    click(find(QStringLiteral("resetButton")));
    // The reset signs the recovery session out; the sign-in page is the one route, with the message on it.
    ASSERT_NE(waitForPage(QStringLiteral("loginPage")), nullptr);
    EXPECT_EQ(routes(), QStringList{QStringLiteral("login")});
    ASSERT_TRUE(waitUntil([&] { return textOf(findInWindow(QStringLiteral("snackText"))) == t("message_password_reset_success"); }, kPatience))
        << textOf(findInWindow(QStringLiteral("snackText"))).toStdString();
    step(QStringLiteral("forgot-done"));

    signIn(LocalServices::kDemoEmail, QStringLiteral("a new secret 1"));
    EXPECT_TRUE(waitForAccountsPage());
}

// Deleting the account from the settings' danger zone: the mailed code
// deletes it, the message stays on screen on the sign-in page that is then
// the only route, and the account no longer signs in.
TEST_F(SettingsJourneyScreenTest, TheAccountIsDeletedByTheMailedCodeAndTheUserLandsOnTheSignInPage)
{
    journey = 10;
    startOnHome();
    ASSERT_NE(openSettings(), nullptr);
    ASSERT_NE(openSection(QStringLiteral("account")), nullptr);
    ASSERT_NE(waitForItem(QStringLiteral("passwordSettingsPane")), nullptr);
    step(QStringLiteral("settings-account"));
    const QString data = dataFolders.filePath(QStringLiteral("data"));
    const QStringList kept = userBoxesIn(data);
    // The sample playlist's catalogue and the account are kept, to see them go.
    for (const char* prefix : {"cachedaccount_", "cachedlivestream_", "listsignature_"}) {
        EXPECT_FALSE(kept.filter(QRegularExpression(QStringLiteral("^") + QString::fromLatin1(prefix))).isEmpty()) << prefix;
    }
    click(waitForItem(QStringLiteral("deleteAccountButton")));
    ASSERT_NE(waitForPage(QStringLiteral("deleteAccountPage")), nullptr);
    step(QStringLiteral("delete-warning"));
    click(find(QStringLiteral("sendDeleteCodeButton")));
    ASSERT_NE(waitForItem(QStringLiteral("codeField"), [this] { return find(QStringLiteral("codeField")); }), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !services.mailedCodes(LocalServices::kDemoEmail).isEmpty(); }, kPatience));
    const QString code = services.mailedCodes(LocalServices::kDemoEmail).last();
    step(QStringLiteral("delete-code"));

    // A new code within the minute is refused: the line says one was sent.
    click(find(QStringLiteral("resendCodeButton")));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("errorLine"))) == t("error_delete_account_code_already_sent"); }, kPatience));
    step(QStringLiteral("delete-rate-limited"));

    // Letters, blanks, a pasted line end and a seventh digit do not get into the field.
    QQuickItem* codeInput = findItem(find(QStringLiteral("codeField")), QStringLiteral("fieldInput"));
    ASSERT_NE(codeInput, nullptr);
    codeInput->setProperty("text", QStringLiteral("1a 2\n"));
    ASSERT_TRUE(waitUntil([&] { return codeInput->property("text").toString() == u"12"; }));
    const QString wrong = code == u"111111" ? QStringLiteral("222222") : QStringLiteral("111111");
    codeInput->setProperty("text", wrong + u'9');
    ASSERT_TRUE(waitUntil([&] { return codeInput->property("text").toString() == wrong; }));
    click(find(QStringLiteral("confirmDeleteButton")));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("errorLine"))) == t("error_verification_code_invalid"); }, kPatience));
    step(QStringLiteral("delete-wrong-code"));
    EXPECT_EQ(userBoxesIn(data), kept) << "a refused code deletes nothing";

    codeInput->setProperty("text", code);
    click(find(QStringLiteral("confirmDeleteButton")));
    ASSERT_NE(waitForPage(QStringLiteral("loginPage")), nullptr);
    EXPECT_EQ(routes(), QStringList{QStringLiteral("login")});
    ASSERT_TRUE(waitUntil([&] { return textOf(findInWindow(QStringLiteral("snackText"))) == t("message_account_deleted"); }, kPatience))
        << textOf(findInWindow(QStringLiteral("snackText"))).toStdString();
    step(QStringLiteral("delete-done"));
    EXPECT_EQ(userBoxesIn(data), QStringList()) << "the account's boxes and every catalogue are gone";

    // The service no longer knows the account.
    signIn(LocalServices::kDemoEmail, LocalServices::kDemoPassword);
    EXPECT_TRUE(waitUntil([&] { return textOf(findInWindow(QStringLiteral("dialogText"))) == t("auth_error_invalid_credentials"); }, kPatience))
        << textOf(findInWindow(QStringLiteral("dialogText"))).toStdString();
    EXPECT_EQ(route(), QStringLiteral("login"));
}

// A TV asks the service for its sign-in code; the signed-in user types it on
// the settings' way to the approval, approves, and the TV is let in once;
// the page closes by itself and leaves the user on the settings.
TEST_F(SettingsJourneyScreenTest, ATvShowingItsCodeIsSignedInFromTheSettings)
{
    journey = 11;
    BackendClient tv(BackendConfig{services.serviceUrl(), LocalServices::kPublicKey}, std::make_shared<InMemorySecureStore>());
    const json::value codes = runTask(tv.rpc(QStringLiteral("tv_login_start")));
    const QString userCode = jsonTextMember(codes.as_object(), "user_code");
    const json::object poll{{"p_device_code", codes.as_object().at("device_code")}};
    const auto tvStatus = [&] { return jsonTextMember(runTask(tv.rpc(QStringLiteral("tv_login_poll"), poll)).as_object(), "status"); };
    ASSERT_EQ(tvStatus(), QStringLiteral("pending"));

    startOnHome();
    ASSERT_NE(openSettings(), nullptr);
    // The password block above the button shows once it has read the user,
    // and moves the button down then.
    ASSERT_NE(waitForItem(QStringLiteral("passwordSettingsPane")), nullptr);
    click(waitForItem(QStringLiteral("approveTvButton")));
    ASSERT_NE(waitForPage(QStringLiteral("approveTvLoginPage")), nullptr);
    EXPECT_EQ(routes(), (QStringList{QStringLiteral("home"), QStringLiteral("approve-tv-login")}));
    step(QStringLiteral("tv-code-entry"));
    type(find(QStringLiteral("codeField")), userCode);
    click(find(QStringLiteral("continueButton")));
    ASSERT_EQ(textOf(waitForItem(QStringLiteral("confirmCode"))), userCode);
    step(QStringLiteral("tv-code-confirm"));

    click(find(QStringLiteral("approveButton")));
    ASSERT_EQ(textOf(waitForItem(QStringLiteral("resultTitle"))), t("tv_login_approve_done_title"));
    step(QStringLiteral("tv-approved"));
    EXPECT_EQ(tvStatus(), QStringLiteral("approved"));
    EXPECT_EQ(tvStatus(), QStringLiteral("claimed")) << "the TV gets in once";

    ASSERT_NE(waitForPage(QStringLiteral("homePage")), nullptr) << "the approval closes by itself";
    EXPECT_EQ(routes(), QStringList{QStringLiteral("home")});
    EXPECT_NE(waitForItem(QStringLiteral("desktopSettingsPage")), nullptr) << "back on the settings";
}

} // namespace
} // namespace tavelin::testing

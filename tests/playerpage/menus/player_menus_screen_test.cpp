/*
 * Drives the option sheets, the subtitle overlay and the sync panel in a QML window, by mouse and
 * keyboard, while an episode plays. SetUp() wires the controllers into PlayerMenus, and
 * openAndPlay() hands them to the window and starts the stream, so it has to succeed before
 * anything is looked up or clicked. A sheet call returns a task that stays pending until an option
 * is chosen or the sheet is dismissed; that is why the steps start a sheet, wait for it, act, and
 * only then run the task to its end. The test is one long session in which later steps build on
 * the subtitle and settings left by earlier ones.
 */
#include "app/core/service_locator.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/player/engine/mpv_engine.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/player/subtitles/subtitle_controller.h"
#include "app/playerpage/menus/player_menus.h"
#include "app/storage/stored_record.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/player/subtitles/subtitle_fakes.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/quick_items.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/test_media.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::findItem;
using testing::onlineSubtitle;
using testing::runTask;
using testing::waitUntil;

// The path starts from this source file, so the working directory does not matter for an absolute
// __FILE__, but the qml folder has to be there when the test runs.
QUrl testQml(const char* name)
{
    return QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
}

// The cue lasts a full minute, so it is due at the fake position of 2 s as well as after a few
// seconds of real playback. The italic tags are there to be removed by the parser.
const QString kCue = QStringLiteral("1\n00:00:00,000 --> 00:01:00,000\n<i>Subtitles drawn over</i>\nthe playing test pattern\n");

// The sheets and the subtitle overlay in a window over a playing test video:
// real libmpv frames under Xvfb, the fake engine offscreen.
class PlayerMenusScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceLocator& locator = ServiceLocator::instance();
        // The locator is shared by the whole process, so entries left by an earlier test are
        // dropped before new ones are registered.
        locator.reset();
        locator.registerSingleton<AppLogger>(logger);
        registerRecordReader<ThemePrefs>(locator);
        auto variants = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(logger, boxes.opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(variants));
        locator.registerSingleton<Translator>(parts.translator);

        // The platform picks the engine: xcb gets real frames, any other platform the fake one.
        realVideo = QGuiApplication::platformName() == QStringLiteral("xcb");
        if (realVideo) {
            // Qt Quick takes this setting only before its first window sets up a scene graph, so
            // it cannot wait until the window is loaded.
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
            parts.engine = std::make_shared<MpvEngine>(MpvCoreConfig{QStringLiteral("libmpv"), QStringLiteral("null")});
            // Real playback advances by itself and needs the system clock and scheduler. With the
            // fake engine, time belongs to the manual scheduler.
            parts.clock = systemClock();
            parts.scheduler = systemScheduler();
        } else {
            parts.engine = fakeEngine;
            parts.clock = manualScheduler->clock();
            parts.scheduler = manualScheduler;
        }
        // Built only now, because the engine, clock and scheduler in parts are chosen just above.
        player = testing::makeController(parts);

        // Only this result has a file behind it. Downloading "os-en-2" therefore fails, which the
        // test relies on later.
        api->files.insert(QStringLiteral("os-en-1"), kCue);
        // The answer to the one search of this test: two English results, the second for the
        // hearing impaired, and three in languages the query does not ask for.
        api->searches.push_back({{onlineSubtitle("os-en-1", "en", "English", "Test.Pattern.1080p.WEB"),
            onlineSubtitle("os-en-2", "en", "English", "Test.Pattern.720p", true), onlineSubtitle("os-de-1", "de", "German"),
            onlineSubtitle("os-de-2", "de", "German"), onlineSubtitle("os-fr-1", "fr", "French")}});
        PlayerMenusContext context;
        context.player = player.get();
        context.subtitles = subtitles.get();
        context.settings = settings;
        context.translator = parts.translator;
        // A series gets the row for playing the next episode, which makes six rows in the settings
        // menu.
        context.itemKind = QStringLiteral("series");
        context.screenShown = [] { return true; };
        // The display time is dropped here; only the text is compared.
        context.showSnack = [this](const QString& text, int) { snacks.append(text); };
        menus = std::make_unique<PlayerMenus>(context);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Warnings are collected instead of failing at once: they explain a window that did not
        // open, and the end of the test requires that there were none.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }
    void TearDown() override
    {
        engine.clearComponentCache();
        ServiceLocator::instance().reset();
    }

    // Opens the window and plays an episode of the test pattern.
    bool openAndPlay()
    {
        // Failures are returned as false because the ASSERT macros need a void function; the
        // caller asserts and prints the QML warnings.
        if (!server.listen()) return false;
        server.on("/series/7.mp4", testing::ScriptedResponse::text(testing::TestMedia::read(testing::TestMedia::mp4(30)), 200, "video/mp4"));
        // These must be set before load(), since the root object receives them while it is being
        // created.
        engine.setInitialProperties({{QStringLiteral("engine"), QVariant::fromValue<QObject*>(parts.engine.get())},
            {QStringLiteral("player"), QVariant::fromValue<QObject*>(player.get())},
            {QStringLiteral("subtitles"), QVariant::fromValue<QObject*>(subtitles.get())},
            {QStringLiteral("menus"), QVariant::fromValue<QObject*>(menus.get())}});
        engine.load(testQml("MenusTestWindow.qml"));
        if (engine.rootObjects().isEmpty()) return false;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (!QTest::qWaitForWindowExposed(window)) return false;
        window->requestActivate();
        // Best effort: the offscreen platform may never report the window active.
        (void)QTest::qWaitForWindowActive(window);

        PlayerOpenRequest request;
        request.primaryUrl = server.baseUrl() + QStringLiteral("/series/7.mp4");
        request.preferredLanguage = QStringLiteral("en");
        request.streamId = QStringLiteral("7");
        request.streamType = StreamType::series;
        request.seriesId = QStringLiteral("s1");
        runTask(player->open(request));
        // The fake engine plays nothing by itself, so these signals report what a real one would:
        // size, duration, end of buffering, playing and a position.
        if (!realVideo) {
            Q_EMIT fakeEngine->videoWidthChanged(320);
            Q_EMIT fakeEngine->durationChanged(30s);
            Q_EMIT fakeEngine->bufferingChanged(false);
            Q_EMIT fakeEngine->playingChanged(true);
            Q_EMIT fakeEngine->positionChanged(2s);
            // What the test file holds: one AAC track without a language.
            TrackLists tracks = TrackLists::initial();
            tracks.audio.append(MediaTrack{QStringLiteral("1"), std::nullopt, std::nullopt});
            Q_EMIT fakeEngine->tracksChanged(tracks);
            // Delivers what the signals have queued, so that the test starts from a settled
            // window.
            QCoreApplication::processEvents();
            return true;
        }
        auto* video = findItem(window->contentItem(), QStringLiteral("video"));
        // More than ten rendered frames prove that pictures reach the window; the playing state
        // alone would not show that.
        return waitUntil([&] { return video->property("framesRendered").toInt() > 10 && player->state().playing; }, 20s);
    }

    // Gives null while no such item exists, so callers either wait for it or check it.
    QQuickItem* find(const char* name) const { return findItem(window->contentItem(), QString::fromLatin1(name)); }
    // Reads the list that PlayerMenus offers to QML, not the items drawn from it.
    QStringList shownOptions() const
    {
        QStringList labels;
        for (const QVariant& option : menus->sheetOptions()) labels.append(option.toMap().value(QStringLiteral("label")).toString());
        return labels;
    }
    void click(QQuickItem* item)
    {
        // A missing item ends only this helper: the test is marked as failed but goes on after the
        // call.
        ASSERT_NE(item, nullptr);
        // The click needs window coordinates, so the item's own centre is mapped to the scene
        // first.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }
    bool sheetShows(const QString& title)
    {
        // The title must match because a sheet may follow another one directly, and the first
        // option must exist because the caller may click it next.
        return waitUntil([&] {
            auto* shown = find("optionSheetTitle");
            return shown && shown->isVisible() && shown->property("text").toString() == title && find("option-0");
        });
    }
    void keep(const char* state, const QString& language = QStringLiteral("en-US"))
    {
        // Does nothing unless screenshots are wanted. The language only labels the picture; the
        // caller has to set the locale.
        if (testing::screenshotsWanted()) EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("player-menus"), QString::fromLatin1(state), language).isEmpty());
    }

    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    testing::BoxTestEnvironment boxes;
    testing::ScriptedHttpServer server;
    std::shared_ptr<testing::ManualScheduler> manualScheduler = std::make_shared<testing::ManualScheduler>();
    std::shared_ptr<testing::FakeMediaEngine> fakeEngine = std::make_shared<testing::FakeMediaEngine>();
    // Has to stay ahead of settings, whose initialiser reads parts.choices: members are built in
    // the order they are declared.
    testing::ControllerParts parts;
    bool realVideo = false;
    std::unique_ptr<PlayerController> player;
    std::shared_ptr<testing::ScriptedSubtitleApi> api = std::make_shared<testing::ScriptedSubtitleApi>();
    std::shared_ptr<OnlineSubtitleRepository> repository = std::make_shared<OnlineSubtitleRepository>(api, logger);
    std::unique_ptr<SubtitleController> subtitles = std::make_unique<SubtitleController>(
        std::make_shared<SearchOnlineSubtitles>(repository, logger), std::make_shared<DownloadOnlineSubtitle>(repository, logger));
    std::shared_ptr<PlayerSettingsController> settings = std::make_shared<PlayerSettingsController>(
        std::make_shared<LoadPlayerSettings>(parts.choices, logger), std::make_shared<SavePlayerSettings>(parts.choices, logger));
    std::unique_ptr<PlayerMenus> menus;
    QStringList snacks;
    // Declared after the player, subtitles and menus, so it is destroyed before them; the window
    // it owns was given pointers to all three.
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QStringList warnings;
};

TEST_F(PlayerMenusScreenTest, SheetsAndSubtitlesOverThePlayingVideo)
{
    ASSERT_TRUE(openAndPlay()) << warnings.join(u'\n').toStdString();
    // Takes the scripted search answer. With English as the only wanted language, the German and
    // French results end up under "Other languages".
    runTask(subtitles->setQuery(SubtitleSearchQuery{603, QStringLiteral("Test Pattern"), 2024, {}, 1, 2, {QStringLiteral("en")}}));

    // The settings menu, and its speed sheet chosen by pointer.
    menus->openSettingsMenu();
    ASSERT_TRUE(sheetShows(QStringLiteral("Settings")));
    EXPECT_EQ(shownOptions().size(), 6);
    keep("settings");
    // The locale changes while a sheet is open, so the sheet is dismissed and opened again before
    // its title is compared.
    parts.translator->setLocale(QStringLiteral("de_DE"));
    menus->dismissSheet();
    menus->openSettingsMenu();
    ASSERT_TRUE(sheetShows(QStringLiteral("Einstellungen")));
    keep("settings", QStringLiteral("de-DE"));
    parts.translator->setLocale(QStringLiteral("en_US"));
    menus->dismissSheet();
    menus->openSettingsMenu();
    ASSERT_TRUE(sheetShows(QStringLiteral("Settings")));
    // Speed is the first row for a series, and choosing it replaces the menu with the speed sheet.
    click(find("option-0"));
    ASSERT_TRUE(sheetShows(QStringLiteral("Speed")));
    keep("speed");
    // Counted from zero, the speeds are 0.5, 0.75, normal, 1.25 and 1.5, so option 4 sets 1.5.
    click(find("option-4"));
    ASSERT_TRUE(waitUntil([&] { return player->state().speed == 1.5; }));
    EXPECT_FALSE(menus->sheetOpen());

    // The other sheets, one after another; Escape closes each without a choice.
    struct Sheet {
        // A function and not a started task, so that each sheet opens only when its turn in the
        // loop comes.
        std::function<QCoro::Task<>()> open;
        const char* title;
        const char* state;
    };
    const QList<Sheet> sheets{
        {[this] { return menus->sleepTimerSheet(); }, "Sleep timer", "sleep-timer"},
        {[this] { return menus->subtitleSizeSheet(); }, "Subtitle size", "subtitle-size"},
        {[this] { return menus->aspectSheet(); }, "Aspect ratio", "aspect"},
        {[this] { return menus->audioSheet(); }, "Audio", "audio"},
        {[this] { return menus->subtitleMenu(); }, "Subtitles", "subtitles"},
        {[this] { return menus->downloadFlow(); }, "Download subtitles", "download"},
        {[this] { return menus->otherLanguagesFlow(); }, "Other languages", "other-languages"},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.state);
        // The task is held while the sheet is up. Running it to its end here would block, as
        // nothing has answered the sheet yet.
        auto running = sheet.open();
        ASSERT_TRUE(sheetShows(QString::fromUtf8(sheet.title)));
        keep(sheet.state);
        QTest::keyClick(window, Qt::Key_Escape);
        runTask(std::move(running));
        EXPECT_FALSE(menus->sheetOpen());
    }

    // Downloading by keyboard: the first English result, then the cue shows.
    auto downloading = menus->downloadFlow();
    ASSERT_TRUE(sheetShows(QStringLiteral("Download subtitles")));
    // No arrow key is needed first: Return takes the first option, "os-en-1", the one with a file.
    QTest::keyClick(window, Qt::Key_Return);
    runTask(std::move(downloading));
    ASSERT_TRUE(waitUntil([&] { return find("subtitleCue") && find("subtitleCue")->isVisible(); }));
    // The italic tags are gone while the line break of the cue is kept.
    EXPECT_EQ(find("subtitleText")->property("text").toString(), QStringLiteral("Subtitles drawn over\nthe playing test pattern"));
    keep("subtitles-over-video");

    // A failed download leaves it shown and says so.
    auto failing = menus->downloadFlow();
    ASSERT_TRUE(sheetShows(QStringLiteral("Download subtitles")));
    // The second option is "os-en-2", for which no file was registered.
    click(find("option-1"));
    runTask(std::move(failing));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("The subtitle could not be downloaded.")});
    EXPECT_TRUE(find("subtitleCue")->isVisible());

    // The sync panel, stepped by its buttons.
    auto syncing = menus->subtitleMenu();
    ASSERT_TRUE(sheetShows(QStringLiteral("Subtitles")));
    // The timing entry is the last one as long as an online subtitle is shown, so its index is the
    // number of options less one.
    menus->choose(static_cast<int>(shownOptions().size()) - 1);
    runTask(std::move(syncing));
    ASSERT_TRUE(waitUntil([&] { return find("subtitleSyncPanel") && find("subtitleSyncPanel")->isVisible(); }));
    // With an offset of zero there is nothing to reset, so the button is disabled until a step is
    // made.
    EXPECT_FALSE(find("syncReset")->isEnabled());
    // The steps add up: 1000 ms and 100 ms make 1100 ms, which the panel shows as "+1.1 s".
    click(find("syncStep1000"));
    click(find("syncStep100"));
    EXPECT_EQ(subtitles->offsetMs(), 1100);
    EXPECT_EQ(find("syncValue")->property("text").toString(), QStringLiteral("+1.1 s"));
    EXPECT_TRUE(find("syncReset")->isEnabled());
    keep("sync");
    click(find("syncReset"));
    EXPECT_EQ(subtitles->offsetMs(), 0);
    // No sheet is open here, so Escape goes to the sync panel and closes it.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(menus->syncPanelOpen());

    // The cue on a black box, at the largest size.
    window->setProperty("subtitleBackground", true);
    // Both properties are set on the window itself, so this shows how the overlay draws them, not
    // how the settings reach it.
    window->setProperty("subtitleScale", 1.5);
    keep("subtitles-background");
    // Covers the whole session, so a QML warning raised by any earlier sheet or panel fails the
    // test here.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
} // namespace tavelin

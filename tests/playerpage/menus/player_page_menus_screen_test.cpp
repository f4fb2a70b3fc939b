/*
 * Drives the player page in a window by mouse and keyboard, from the settings and subtitles
 * buttons down to a downloaded cue drawn over the video. SetUp registers the services and hooks
 * before any QML is loaded, openPlayer loads the window and walks from home to the player, and the
 * small helpers act on whichever page is current. The media engine and the subtitle API are fakes,
 * so the test itself emits the playback state and decides what a search and a download return. QML
 * warnings are gathered throughout and must be none at the end.
 */
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/player/subtitles/subtitle_controller.h"
#include "app/playerpage/menus/player_screen_menus.h"
#include "app/storage/stored_record.h"
#include "tests/player/subtitles/subtitle_fakes.h"
#include "tests/playerpage/player_page_rig.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/quick_items.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::findItem;
using testing::onlineSubtitle;
using testing::waitUntil;

QUrl pageTestQml(const char* name)
{
    // The path starts from this source file's own folder, so the QML is read from the source tree
    // and not from the resources: PlayerTestWindow.qml becomes menus/../qml/PlayerTestWindow.qml.
    return QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../qml/") + QString::fromLatin1(name)));
}

// The real player page with its menus installed as the program installs
// them, over the page's fakes and a scripted subtitles function.
class PlayerPageMenusScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceLocator& locator = ServiceLocator::instance();
        registerRecordReader<ThemePrefs>(locator);
        auto model = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(world.lists.logger, boxes.opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(model));
        auto repository = std::make_shared<OnlineSubtitleRepository>(api, world.lists.logger);
        auto search = std::make_shared<SearchOnlineSubtitles>(repository, world.lists.logger);
        auto download = std::make_shared<DownloadOnlineSubtitle>(repository, world.lists.logger);
        locator.registerFactory<SubtitleController>([this, search, download] {
            auto made = std::make_shared<SubtitleController>(search, download);
            // The list shares ownership of each controller made, so the test can count them and
            // still ask isClosed() after the page has let go of its own.
            controllers.append(made);
            return made;
        });
        // The hooks are static and outlive the fixture, which is why TearDown puts an empty set
        // back.
        PlayerScreenController::setMenuHooks(PlayerScreenMenus::hooks());
        // One cue spanning the first ten minutes. Only sub-en gets a file; sub-de is there as a
        // second search result.
        api->files.insert(QStringLiteral("sub-en"), QStringLiteral("1\n00:00:00,000 --> 00:10:00,000\nHarbour lights ahead\n"));
        api->searches.push_back({{onlineSubtitle("sub-en", "en", "English", "Harbour.Lights.S01E01"), onlineSubtitle("sub-de", "de", "German")}});
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&qml, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }
    void TearDown() override
    {
        PlayerScreenController::setMenuHooks({});
        qml.clearComponentCache();
    }

    // Gives up with false at the first step that fails, so callers assert it and print the
    // gathered warnings. Home is pushed first so that a later pop from the player has a page to
    // return to.
    bool openPlayer(const PlayerPageParams& params)
    {
        qml.load(pageTestQml("PlayerTestWindow.qml"));
        if (qml.rootObjects().isEmpty()) return false;
        window = qobject_cast<QQuickWindow*>(qml.rootObjects().first());
        if (!QTest::qWaitForWindowExposed(window)) return false;
        // Activation is asked for and waited for, but its outcome is ignored; only the exposure
        // above is required to go on.
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window);
        world.navigation->pushRoute(QStringLiteral("home"));
        if (!waitUntil([&] { return page() && page()->objectName() == QStringLiteral("page-home"); })) return false;
        world.navigation->pushRoute(QStringLiteral("player"), QVariant::fromValue(params));
        if (!waitUntil([&] { return page() && page()->objectName() == QStringLiteral("playerPage"); })) return false;
        // The player can already be the current page while the navigator is still busy, so this
        // last wait keeps clicks from landing during the change of page.
        return waitUntil([&] { return !window->findChild<QQuickItem*>(QStringLiteral("navigator"))->property("busy").toBool(); });
    }
    QQuickItem* page() const { return testing::currentPageOf(window); }
    QQuickItem* find(const char* name) const { return findItem(page(), QString::fromLatin1(name)); }
    bool shown(const char* name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // Empty both when there is no sheet title and when it is hidden, so one comparison covers the
    // text and its visibility.
    QString sheetTitle() const
    {
        QQuickItem* title = find("optionSheetTitle");
        return title && title->isVisible() ? title->property("text").toString() : QString();
    }
    void click(const char* name)
    {
        QQuickItem* item = find(name);
        // A fatal failure here leaves only this helper, not the test that called it; the asserted
        // wait after each click is what then stops the test.
        ASSERT_NE(item, nullptr) << name;
        // Aims at the middle of the item, with the local point turned into scene coordinates,
        // which are the window's own.
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        world.settle();
    }

    testing::BoxTestEnvironment boxes;
    testing::PlayerPageWorld world{[] { return std::make_shared<testing::FakeMediaEngine>(); }, std::make_shared<testing::ManualScheduler>(),
        pageTestQml("PlayerStubPage.qml")};
    std::shared_ptr<testing::ScriptedSubtitleApi> api = std::make_shared<testing::ScriptedSubtitleApi>();
    QList<std::shared_ptr<SubtitleController>> controllers;
    QQmlApplicationEngine qml;
    QQuickWindow* window = nullptr;
    QStringList warnings;
};

TEST_F(PlayerPageMenusScreenTest, TheTopBarOpensTheMenusAndTheCueShowsOverThePage)
{
    ASSERT_TRUE(openPlayer(testing::series(3))) << warnings.join(u'\n').toStdString();
    // The page searched for the episode it opened.
    ASSERT_TRUE(waitUntil([&] { return !api->queries.isEmpty(); }));
    EXPECT_EQ(api->queries.first().title, QStringLiteral("Harbour Lights"));
    EXPECT_EQ(api->queries.first().season, 1);
    EXPECT_EQ(api->queries.first().episode, 1);
    ASSERT_EQ(controllers.size(), 1);

    // The settings button opens the settings sheet with the episode's rows.
    Q_EMIT world.fakeEngine().videoWidthChanged(320);
    Q_EMIT world.fakeEngine().durationChanged(1200s);
    Q_EMIT world.fakeEngine().playingChanged(true);
    Q_EMIT world.fakeEngine().bufferingChanged(false);
    // 5 s lies within the cue's 0 to 600 s, so the cue is due as soon as its file has been chosen.
    Q_EMIT world.fakeEngine().positionChanged(5s);
    world.settle();
    click("settingsButton");
    ASSERT_TRUE(waitUntil([&] { return sheetTitle() == QStringLiteral("Settings"); }));
    EXPECT_TRUE(shown("option-5")) << "speed, sleep timer, size, background, auto-play and stream information";
    // Rows count from zero, so option-5 is the sixth and last of those named above, the stream
    // information.
    click("option-5");
    ASSERT_TRUE(waitUntil([&] { return shown("streamInfoPanel"); }));
    QTest::keyClick(window, Qt::Key_Escape);
    world.settle();
    EXPECT_FALSE(shown("streamInfoPanel"));

    // The subtitles button, the download sheet, and the cue over the video.
    click("subtitlesButton");
    ASSERT_TRUE(waitUntil([&] { return sheetTitle() == QStringLiteral("Subtitles"); }));
    click("option-1");
    ASSERT_TRUE(waitUntil([&] { return sheetTitle() == QStringLiteral("Download subtitles"); }));
    // The first result is sub-en, the one with a file to download.
    click("option-0");
    ASSERT_TRUE(waitUntil([&] { return shown("subtitleText"); }));
    EXPECT_EQ(find("subtitleText")->property("text").toString(), QStringLiteral("Harbour lights ahead"));
    if (testing::screenshotsWanted()) EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("player"), QStringLiteral("online-subtitle")).isEmpty());

    // Leaving the page closes its subtitle controller.
    world.navigation->popRouteIfPossible();
    ASSERT_TRUE(waitUntil([&] { return controllers.first()->isClosed(); }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
} // namespace tavelin

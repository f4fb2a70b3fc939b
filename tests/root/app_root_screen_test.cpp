/*
 * Tests what the app lays around and over its pages, by loading the root window on top of a
 * RootFixture and using it as a person would. A test sets up its starting state first, such as
 * gate state or network links, and then calls open(), which makes the AppRoot, loads the window
 * and moves the scheduler past the splash. Later it clicks, presses keys, switches language or
 * advances the scheduler, and reads the outcome from named QML items and the fixture's services.
 * The app's delays run on that scheduler and have to be advanced by hand, while what follows in
 * the window is awaited with waitUntil().
 */
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/playerpage/mini/mini_player_service.h"
#include "app/playerpage/player_screen_controller.h"
#include "app/root/gate/follow_gate.h"
#include "app/storage/stored_record.h"
#include "tests/root/root_fixture.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/source_path.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::waitUntil;

// Found from the source folder and not from resources, so the source tree must be present when the
// test runs.
QUrl testQml(const char* name)
{
    return QUrl::fromLocalFile(testing::sourceFolderOf(__FILE__).filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
}

// The plain page of the UI kit's screen tests.
QUrl kitTestQml(const char* name)
{
    return QUrl::fromLocalFile(testing::sourceFolderOf(__FILE__).filePath(QStringLiteral("../kit/qml/") + QString::fromLatin1(name)));
}

// Fills only the English entry, which is enough because the tests that use it never switch
// language. The value is read as UTF-8, unlike the object names, which are read as Latin-1.
LocalizedText english(const char* value)
{
    LocalizedText text;
    text.set(QStringLiteral("en"), QString::fromUtf8(value));
    return text;
}

// The whole frame in a window: the navigator with the real gate page, the
// dialogs, the banner and the splash over the app root of the fixture.
class AppRootScreenTest : public ::testing::Test {
protected:
    // Registers theme and routes but makes no AppRoot yet, so a test can still publish gate state
    // or set the links that the root is to find when it starts.
    void SetUp() override
    {
        ASSERT_TRUE(root.standinStarted);
        ServiceLocator& locator = ServiceLocator::instance();
        registerRecordReader<ThemePrefs>(locator);
        auto model = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(root.shell.logger, boxes.opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(model));
        RouteTable routes;
        // The ordinary routes keep the shell's entry and change only its page to a plain one,
        // which the tests recognise by a name such as page-home. The gate is appended afterwards
        // with its own entry, so its real page is what gets shown.
        for (const char* name : {"home", "login", "account-management"}) {
            RouteEntry entry = root.shell.route(QString::fromLatin1(name));
            entry.page = kitTestQml("TestPage.qml");
            routes.append(entry);
        }
        routes.append(appGateRouteEntry());
        root.shell.navigation->registerRoutes(routes);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Tests print these when the window does not open, and several also require the list to be
        // empty at the end, so a QML mistake fails them even where the visible results are right.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }
    void TearDown() override
    {
        // The order matters: the window's objects go before the AppRoot. Left to the destructors
        // it would be the other way round, since appRoot is declared after the engine and would be
        // destroyed first, with the window still alive.
        engine.clearComponentCache();
        // The loop runs over a copy of the list that rootObjects() returns, so deleting an object,
        // which also takes it off the engine's own list, does not disturb it.
        for (QObject* object : engine.rootObjects()) delete object;
        appRoot.reset();
    }

    // Builds the root and its window, and lets the splash go.
    QQuickWindow* open(const QString& initialRoute, bool keepSplash = false)
    {
        appRoot = root.makeRoot(initialRoute);
        engine.load(testQml("RootWindow.qml"));
        if (engine.rootObjects().isEmpty()) return nullptr;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        // gtest's ASSERT macros need a function that returns void, so the checks in here are
        // EXPECTs. Null stands for a window that failed to load, and the tests assert on it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        if (keepSplash) return window;
        // The same 620 ms that the splash test covers in two steps of 300 and 320. With keepSplash
        // the window is handed back before this, and the test moves the scheduler itself.
        root.shell.scheduler->advance(Milliseconds(620));
        QQuickItem* splash = item("splash");
        EXPECT_TRUE(waitUntil([&] { return splash && !splash->isVisible(); })) << "the splash is gone after its fade";
        return window;
    }

    // Searches the QObject tree by object name and so finds hidden items too: a result does not
    // mean that the item is on screen, which is why tests ask isVisible() as well. Null when
    // nothing has the name, and the window must already be open.
    QQuickItem* item(const char* name) const { return window->findChild<QQuickItem*>(QString::fromLatin1(name)); }
    QString textOf(const char* name) const
    {
        QQuickItem* found = item(name);
        // A missing item becomes text such as <missing gateTitle>, so a comparison fails with the
        // item's name in its output and does not crash on a null pointer.
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    }
    void click(QQuickItem* target) const
    {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    bool showsPage(const char* name) const
    {
        // Only the navigator's current item counts, so a page that lies beneath another one is not
        // taken for the one shown.
        auto* navigator = item("navigator");
        auto* page = navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
        return page && page->objectName() == QString::fromLatin1(name);
    }
    void screenshot(const char* page, const char* state, const char* language = "en-US")
    {
        if (testing::screenshotsWanted()) {
            EXPECT_FALSE(testing::keepScreenshot(window, QString::fromLatin1(page), QString::fromLatin1(state), QString::fromLatin1(language)).isEmpty());
        }
    }
    // Starts the dialogs' 3.6 s and lets the first pass run.
    void afterStartDelay()
    {
        root.shell.scheduler->advance(Milliseconds(3600));
        QCoreApplication::processEvents();
    }

    testing::RootFixture root;
    testing::BoxTestEnvironment boxes;
    QQmlApplicationEngine engine;
    std::unique_ptr<AppRoot> appRoot;
    QQuickWindow* window = nullptr;
    QStringList warnings;
};

TEST_F(AppRootScreenTest, TheSplashCoversTheFirstFrameThenFadesForGood)
{
    ASSERT_NE(open(QStringLiteral("home"), true), nullptr) << warnings.join('\n').toStdString();
    QQuickItem* splash = item("splash");
    QQuickItem* banner = item("splashBanner");
    ASSERT_TRUE(splash && banner);
    // In Qt Quick an image's status is 1 once it is ready. Waiting for it puts the picture into
    // the screenshot below.
    ASSERT_TRUE(waitUntil([&] { return banner->property("status").toInt() == 1; })) << "the banner image loads";
    EXPECT_TRUE(splash->isVisible());
    // 55 % of 1280 would be 704, so it is the upper limit of 520 that applies at this window size.
    EXPECT_DOUBLE_EQ(banner->width(), 520) << "55 % of 1280, at most 520";
    screenshot("splash", "first-frame");
    // Less than half of the 620 ms has gone by here, so the splash must still count as visible;
    // the 320 ms further down complete the time.
    root.shell.scheduler->advance(Milliseconds(300));
    EXPECT_TRUE(splash->isVisible()) << "fading, not gone";
    root.shell.scheduler->advance(Milliseconds(320));
    ASSERT_TRUE(waitUntil([&] { return !splash->isVisible(); }));
    // A new size makes the window lay itself out again, and the splash has to stay hidden through
    // that too.
    window->resize(600, 400);
    EXPECT_FALSE(splash->isVisible()) << "it never comes back";
}

TEST_F(AppRootScreenTest, TheGateShowsMaintenanceRetriesOnceAndFollowsALanguageSwitch)
{
    root.publish([](AppGateState& s) {
        s.envelope.maintenance = MaintenanceNotice();
        // The end is given in UTC and turned into local time. Only the visibility of the note is
        // checked and not its wording, so the machine's time zone does not affect the result.
        s.envelope.maintenance->endsAt = Instant::fromUtcFields(2026, 3, 1, 17, 30).value().toLocal();
    });
    ASSERT_NE(open(QStringLiteral("app-gate")), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return showsPage("appGatePage"); }));
    EXPECT_EQ(textOf("gateTitle"), QStringLiteral("Under maintenance"));
    EXPECT_EQ(textOf("gateIcon"), QStringLiteral("build"));
    EXPECT_TRUE(item("gateNote")->isVisible());
    EXPECT_FALSE(item("gateStoreButton")->isVisible());
    EXPECT_EQ(textOf("gateVersion"), QStringLiteral("Installed version: 1.4.0 (140)"));
    EXPECT_EQ(textOf("gateRetryLabel"), QStringLiteral("Try again"));
    screenshot("app-gate", "maintenance");

    // Two quick presses fetch once; the button says so while it works.
    root.standin.onProcedure(QStringLiteral("get_app_runtime_config"), [](const testing::StandinCall&) {
        // The empty maintenance object still means maintenance, so the gate stays up for the
        // language checks below. The delay of 400 ms keeps the first fetch under way while the
        // second press arrives.
        auto reply = testing::StandinReply::json(json::object{{"maintenance", json::object()}});
        reply.delay = Milliseconds(400);
        return reply;
    });
    click(item("gateRetryButton"));
    click(item("gateRetryButton"));
    // Read straight after the presses with no wait, so the label has to change with the press
    // itself and not with the reply.
    EXPECT_EQ(textOf("gateRetryLabel"), QStringLiteral("Checking…"));
    ASSERT_TRUE(waitUntil([&] { return !root.gate->state().isLoading; }));
    // Both presses had been delivered before the reply came, so a single call shows that the
    // second was ignored while the first was loading.
    EXPECT_EQ(root.standin.calls(QStringLiteral("get_app_runtime_config")).size(), 1);
    EXPECT_EQ(textOf("gateRetryLabel"), QStringLiteral("Try again"));

    root.translator->setLocale(QStringLiteral("de_DE"));
    // No wait here either: setLocale() must have reached the texts by the time it returns. Of the
    // version line only the beginning is compared, as the number follows it.
    EXPECT_EQ(textOf("gateTitle"), QStringLiteral("Wartungsarbeiten"));
    EXPECT_EQ(textOf("gateRetryLabel"), QStringLiteral("Erneut versuchen"));
    EXPECT_TRUE(textOf("gateVersion").startsWith(QStringLiteral("Installierte Version")));
    EXPECT_TRUE(showsPage("appGatePage")) << "the switch rebuilds texts without leaving the page";
    screenshot("app-gate", "maintenance", "de-DE");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(AppRootScreenTest, TheGateOffersTheRequiredUpdateAndSaysWhenTheStoreCannotOpen)
{
    // Two of these values come back in the checks: latestVersion inside the body text, and
    // storeUrl as the address the store button opens.
    root.publish([](AppGateState& s) {
        s.envelope.update.status = AppUpdateStatus::required;
        s.envelope.update.latestVersion = QStringLiteral("2.0.0");
        s.envelope.update.storeUrl = QStringLiteral("https://tavelin.tv/download");
        s.envelope.update.releaseNotes = english("This version plays 4K streams and keeps your lists in step on every device.");
    });
    ASSERT_NE(open(QStringLiteral("app-gate")), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return showsPage("appGatePage"); }));
    EXPECT_EQ(textOf("gateTitle"), QStringLiteral("Update required"));
    EXPECT_EQ(textOf("gateBody"), QStringLiteral("Please install Tavelin 2.0.0 to keep using the app."));
    ASSERT_TRUE(item("gateStoreButton")->isVisible());
    screenshot("app-gate", "required-update");

    click(item("gateStoreButton"));
    ASSERT_TRUE(waitUntil([&] { return root.launcher->opened.size() == 1; }));
    EXPECT_EQ(root.launcher->opened.first(), QUrl(QStringLiteral("https://tavelin.tv/download")));
    // From now on the launcher refuses, so the same button has to end in a snack bar with the gate
    // still on screen. The first press, made while it accepted, shows that the button does work.
    root.launcher->accepts = false;
    click(item("gateStoreButton"));
    QObject* snacks = window->findChild<QObject*>(QStringLiteral("snacks"));
    ASSERT_TRUE(waitUntil([&] { return snacks->property("currentText").toString() == QStringLiteral("The link could not be opened."); }));
    EXPECT_TRUE(showsPage("appGatePage"));

    // The gate cannot be left by going back.
    QTest::keyClick(window, Qt::Key_Escape);
    // The gate is the only route on the stack, so the list must read the same after Escape:
    // neither emptied nor joined by another page.
    EXPECT_EQ(root.shell.navigation->routeNames(), QStringList{QStringLiteral("app-gate")});
}

TEST_F(AppRootScreenTest, TheOfflineBannerComesAndGoesOverAPage)
{
    // Written directly into the field because no AppRoot exists yet. It finds the missing link
    // when open() makes it.
    root.links->links = {LinkKind::none};
    ASSERT_NE(open(QStringLiteral("home")), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return showsPage("page-home"); }));
    QQuickItem* bar = item("offlineBar");
    ASSERT_NE(bar, nullptr);
    // Opacity is exactly 1.0 only when the fade has ended, so the size and the screenshot are
    // taken from a finished banner. The 1000 ms is a limit for the wait, not the length of the
    // fade.
    ASSERT_TRUE(waitUntil([&] { return bar->opacity() == 1.0; }, std::chrono::milliseconds(1000))) << "within the cross-fade";
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(textOf("offlineMessage"), QStringLiteral("No connection to the Tavelin service"));
    EXPECT_DOUBLE_EQ(bar->height(), 22);
    EXPECT_DOUBLE_EQ(bar->width(), window->width());
    screenshot("home", "offline-banner");

    // The banner lets clicks through to the page under it.
    EXPECT_FALSE(bar->acceptedMouseButtons() & Qt::LeftButton);

    root.translator->setLocale(QStringLiteral("tr_TR"));
    EXPECT_EQ(textOf("offlineMessage"), QStringLiteral("Tavelin hizmetine bağlantı yok"));

    // The root is running now, so the new link goes through change() to make it take notice.
    // Waiting for isOnline() first tells a link that was not noticed from a banner that does not
    // go away.
    root.links->change({LinkKind::wifi});
    ASSERT_TRUE(waitUntil([&] { return appRoot->isOnline(); }));
    ASSERT_TRUE(waitUntil([&] { return !bar->isVisible(); }, std::chrono::milliseconds(1000))) << "gone within the cross-fade";
}

TEST_F(AppRootScreenTest, EachPostStartDialogInTurnAfterTheStartDelay)
{
    // Both dialogs are due from the start. The announcement is expected first, and the update
    // takes its place in the same layer once the announcement has been closed.
    root.publish([](AppGateState& s) {
        s.envelope.announcement = Announcement();
        s.envelope.announcement->id = QStringLiteral("spring");
        s.envelope.announcement->title = english("New in Tavelin");
        s.envelope.announcement->body = english("Favourites now follow you to every screen you sign in on.");
        s.envelope.announcement->actionUrl = QStringLiteral("https://tavelin.tv/news");
        s.envelope.update.status = AppUpdateStatus::optional;
        s.envelope.update.latestVersion = QStringLiteral("1.5.0");
        s.envelope.update.latestBuild = 150;
        s.envelope.update.storeUrl = QStringLiteral("https://tavelin.tv/download");
        s.envelope.update.releaseNotes = english("Faster channel switching.");
    });
    ASSERT_NE(open(QStringLiteral("home")), nullptr) << warnings.join('\n').toStdString();
    QQuickItem* layer = item("postStartDialogs");
    ASSERT_NE(layer, nullptr);
    // Nothing may show yet, although both dialogs already have their content: the start delay has
    // not been advanced.
    EXPECT_FALSE(layer->isVisible());
    afterStartDelay();
    ASSERT_TRUE(waitUntil([&] { return layer->isVisible(); }));
    EXPECT_EQ(textOf("gateDialogTitle"), QStringLiteral("New in Tavelin"));
    EXPECT_TRUE(item("gateDialogPrimary")->isVisible());
    screenshot("post-start-dialog", "announcement");

    click(item("gateDialogSecondary"));
    ASSERT_TRUE(waitUntil([&] { return textOf("gateDialogTitle") == QStringLiteral("Update available"); }));
    // The layer stays up between the two dialogs; only the end of the last one hides it.
    EXPECT_TRUE(layer->isVisible());
    screenshot("post-start-dialog", "optional-update");

    // A click outside puts the update off.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 400));
    ASSERT_TRUE(waitUntil([&] { return !layer->isVisible(); }));
    // Each way out leaves its mark in the gate state: putting the update off keeps its
    // latestBuild, 150, and closing the announcement keeps its id.
    EXPECT_EQ(root.gate->state().skippedUpdateBuild, 150);
    EXPECT_EQ(root.gate->state().seenAnnouncementId, QStringLiteral("spring"));
}

TEST_F(AppRootScreenTest, AStickyWarningHasAWayOutButNoClickOutside)
{
    // Not dismissible here rules out the click outside and Escape, but the secondary button still
    // closes it. There is no actionUrl either, and the primary button, visible for the spring
    // announcement that has one, is expected to be hidden.
    root.publish([](AppGateState& s) {
        s.envelope.announcement = Announcement();
        s.envelope.announcement->id = QStringLiteral("outage");
        s.envelope.announcement->severity = AnnouncementSeverity::warning;
        s.envelope.announcement->dismissible = false;
        s.envelope.announcement->title = english("Planned outage tonight");
        s.envelope.announcement->body = english("Sign-in and lists are unavailable from 02:00 to 03:00.");
    });
    ASSERT_NE(open(QStringLiteral("home")), nullptr) << warnings.join('\n').toStdString();
    afterStartDelay();
    QQuickItem* layer = item("postStartDialogs");
    ASSERT_TRUE(waitUntil([&] { return layer->isVisible(); }));
    EXPECT_EQ(textOf("gateDialogSymbol"), QStringLiteral("warning"));
    EXPECT_FALSE(item("gateDialogPrimary")->isVisible());
    screenshot("post-start-dialog", "announcement-sticky");

    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 400));
    QTest::keyClick(window, Qt::Key_Escape);
    // Lets a close that was merely queued take effect before the check, so a layer that is still
    // visible has really withstood both attempts.
    QCoreApplication::processEvents();
    EXPECT_TRUE(layer->isVisible()) << "neither a click outside nor Escape closes it";
    click(item("gateDialogSecondary"));
    ASSERT_TRUE(waitUntil([&] { return !layer->isVisible(); }));
    // Another page gives the dialogs an occasion to come up again. What is due on the scheduler
    // and in the event loop is run first, so the check would see an announcement that returned.
    root.shell.navigation->pushRoute(QStringLiteral("account-management"));
    root.shell.scheduler->runDue();
    QCoreApplication::processEvents();
    EXPECT_FALSE(layer->isVisible()) << "closed for this run";
}

TEST_F(AppRootScreenTest, AMinimisedPlayerFloatsOverThePagesUntilItIsClosed)
{
    ASSERT_NE(open(QStringLiteral("home")), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return showsPage("page-home"); }));
    EXPECT_EQ(item("miniPlayerSurface"), nullptr) << "nothing floats while nothing is minimised";

    // Only a TV minimises: here the service is handed a screen directly.
    auto service = ServiceLocator::instance().get<MiniPlayerService>();
    // Held by the test as well, so isExiting() can still be asked after the service has let the
    // player go.
    auto screen = std::make_shared<PlayerScreenController>();
    // The rectangle spans the whole 1280 by 820 window, so the player has some way to go before it
    // rests in its corner.
    service->minimise(screen, QRectF(0, 0, 1280, 820));
    ASSERT_TRUE(waitUntil([&] { return item("miniPlayerSurface") != nullptr; }));
    QQuickItem* surface = item("miniPlayerSurface");
    // At rest the 320 by 180 surface keeps 12 from the right edge, as 1280 - 320 - 12 = 948, and
    // 76 from the bottom, as 820 - 180 - 76 = 564. The drag below starts from these numbers, so
    // the entry must have ended.
    ASSERT_TRUE(waitUntil([&] { return surface->position() == QPointF(948, 564); })) << "the entry ends at rest, bottom right";
    EXPECT_EQ(surface->size(), QSizeF(320, 180));
    EXPECT_TRUE(item("miniPlayerPlayPause")->isVisible());
    EXPECT_EQ(item("miniPlayerClose")->property("label").toString(), QStringLiteral("Close the mini player"));
    screenshot("mini-player", "over-home");

    // Dragged to the left half, it lands at the left edge.
    const QPoint from = surface->mapToScene(QPointF(160, 120)).toPoint();
    // The pointer moves in ten steps of (-60, -20), and the last one matches the release point at
    // (-600, -200), so letting go adds no jump of its own.
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(window, from - QPoint(60 * step, 20 * step));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(600, 200));
    // Dropped at x = 948 - 600 = 348, the surface has its centre at 348 + 160 = 508, left of the
    // window's middle at 640, so it goes to the left edge and keeps the same 12 from it. The
    // height stays where it was dropped, 564 - 200 = 364.
    ASSERT_TRUE(waitUntil([&] { return surface->x() == 12; })) << surface->x();
    EXPECT_EQ(surface->y(), 364);
    EXPECT_EQ(service->lastOffset(), QPointF(12, 364));
    EXPECT_TRUE(service->isMinimised()) << "a drag is no tap";
    screenshot("mini-player", "dropped-left");

    // Closing must do more than remove the surface: the service gives up its minimised state and
    // the screen is told to exit, while the page underneath stays.
    click(item("miniPlayerClose"));
    ASSERT_TRUE(waitUntil([&] { return item("miniPlayerSurface") == nullptr; }));
    EXPECT_FALSE(service->isMinimised());
    EXPECT_TRUE(screen->isExiting());
    EXPECT_TRUE(showsPage("page-home"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(AppRootScreenTest, TheEmbeddedScreenKnowsWhereItsVideoIsAndItsSnackBarsShowOnTheApp)
{
    ASSERT_NE(open(QStringLiteral("home")), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return showsPage("page-home"); }));
    auto service = ServiceLocator::instance().get<MiniPlayerService>();
    auto screen = std::make_shared<PlayerScreenController>();
    service->minimise(screen, QRectF(0, 0, 1280, 820));
    // The fractions checked next belong to the resting place, so they are read only after the
    // surface has arrived there.
    ASSERT_TRUE(waitUntil([&] { return item("miniPlayerSurface") && item("miniPlayerSurface")->position() == QPointF(948, 564); }));

    auto* scope = item("miniPlayerEmbedded")->property("scope").value<QObject*>();
    ASSERT_NE(scope, nullptr);
    EXPECT_FALSE(scope->property("fills").toBool());
    // The edges are given as fractions of the window. Left is 948 / 1280, about 0.74, and bottom
    // is (564 + 180) / 820 = 744 / 820, about 0.91.
    EXPECT_DOUBLE_EQ(scope->property("left").toDouble(), 948.0 / 1280);
    EXPECT_DOUBLE_EQ(scope->property("bottom").toDouble(), 744.0 / 820);
    // The embedded screen is given the app's own snack bar host, which is what lets its messages
    // appear outside the small rectangle.
    EXPECT_EQ(scope->property("messenger").value<QObject*>(), item("snacks"));

    // Emitted by hand, as no video plays here; the text has to come out in the app's snack bar.
    Q_EMIT screen->resumeNoticeRequested(QStringLiteral("Resumed at 12:04"), QStringLiteral("Start over"), 4000);
    ASSERT_TRUE(waitUntil([&] { return item("snackBar") && item("snackBar")->isVisible(); }));
    EXPECT_EQ(item("snacks")->property("currentText").toString(), QStringLiteral("Resumed at 12:04"));
    // Mapped to scene coordinates so that its width can be held against the window's: a bar
    // confined to the mini player could be 320 wide at most.
    const QRectF bar = item("snackBar")->mapRectToScene(QRectF(0, 0, item("snackBar")->width(), item("snackBar")->height()));
    EXPECT_EQ(bar.width(), window->width()) << "across the app, not inside the small rectangle";
    screenshot("mini-player", "snack-on-the-app");

    click(item("miniPlayerClose"));
    ASSERT_TRUE(waitUntil([&] { return item("miniPlayerSurface") == nullptr; }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
} // namespace tavelin

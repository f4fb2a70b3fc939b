/*
 * Plays a generated clip through the mpv engine inside the floating mini player and reads the
 * window's pixels to see that the video is cut to rounded corners. The route is pushed and its
 * screen minimised before the page starts; then the test waits for rendered frames, grabs the
 * window and samples points near the rectangle's edges. Closing the view must then send the screen
 * on its way out and turn off the loader of the floating video.
 */
#include "app/player/engine/mpv_core.h"
#include "app/player/engine/mpv_engine.h"
#include "app/player/engine/mpv_video_item.h"
#include "app/playerpage/mini/mini_player_service.h"
#include "app/playerpage/mini/mini_player_view.h"
#include "tests/playerpage/player_page_rig.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/source_path.h"
#include "tests/support/test_media.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// A movie of the generated test pattern playing through the real engine, its
// screen minimised into the mini player's layer of a window.
class MiniPlayerVideoScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On another platform the test is skipped here. GoogleTest still runs TearDown after that,
        // so TearDown has to cope with no root object and no page.
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display with OpenGL (Xvfb)";
        world.prepareWindow(qml, warnings, boxes.opener);
        ASSERT_TRUE(media.isValid());
        ASSERT_TRUE(QFile::copy(testing::TestMedia::mp4(30), media.filePath(QStringLiteral("m1.mp4"))));
        // QTemporaryDir gives its path without a closing slash, so one is added before a file name
        // is joined on.
        world.sources->baseUrl = media.path() + u'/';
        world.sources->extension = QStringLiteral(".mp4");
    }
    void TearDown() override
    {
        // The order matters: the windows with their video items go first, then the pages with
        // their controllers, and last the mpv teardowns still running are given up to 20 s to
        // finish.
        qml.clearComponentCache();
        for (QObject* object : qml.rootObjects()) delete object;
        world.navigation->releaseAllPages();
        waitForMpvTeardowns(20s);
    }

    QQuickItem* item(const char* name) const { return window->findChild<QQuickItem*>(QString::fromLatin1(name)); }
    int framesRendered() const
    {
        // Zero while the video item does not exist yet, so the count can be polled from the start.
        auto* video = qobject_cast<MpvVideoItem*>(item("miniPlayerVideo"));
        return video ? video->framesRendered() : 0;
    }

    testing::BoxTestEnvironment boxes;
    testing::PlayerPageWorld world{[] { return std::make_shared<MpvEngine>(MpvCoreConfig{QStringLiteral("libmpv"), QStringLiteral("null")}); },
        std::make_shared<testing::ManualScheduler>()};
    std::shared_ptr<MiniPlayerService> service = std::make_shared<MiniPlayerService>(world.navigation);
    // The view stays the fixture's own and the QML only gets a pointer to it; qml is declared
    // later so that it is destroyed first.
    MiniPlayerView view{service};
    QQmlApplicationEngine qml;
    QQuickWindow* window = nullptr;
    QStringList warnings;
    QTemporaryDir media;
};

TEST_F(MiniPlayerVideoScreenTest, ThePlayingVideoFloatsWithRoundSmoothCorners)
{
    qml.load(QUrl::fromLocalFile(testing::sourceFolderOf(__FILE__).filePath(QStringLiteral("qml/MiniPlayerTestWindow.qml"))));
    ASSERT_FALSE(qml.rootObjects().isEmpty()) << warnings.join('\n').toStdString();
    window = qobject_cast<QQuickWindow*>(qml.rootObjects().first());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    item("miniPlayerHost")->setProperty("view", QVariant::fromValue(&view));

    // Minimised before it starts, so the floating view is there when the
    // engine comes, as the page's own view is.
    world.navigation->pushRoute(QStringLiteral("player"), QVariant::fromValue(testing::movie()), true);
    PageLifecycleHost* player = world.navigation->topPage();
    ASSERT_NE(player, nullptr);
    auto* screen = qobject_cast<PlayerScreenController*>(player->controller());
    ASSERT_NE(screen, nullptr);
    // Without a starting rectangle there is no entry movement, so the surface can be expected at
    // its resting place straight away.
    service->minimise(testing::viewOf(screen), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return item("miniPlayerVideo") != nullptr; }));
    player->start(nullptr);
    ASSERT_TRUE(waitUntil([&] { return framesRendered() > 10 && screen->playing(); }, 20s))
        << framesRendered() << " playing " << screen->playing() << warnings.join('\n').toStdString();
    QQuickItem* surface = item("miniPlayerSurface");
    // The right edge is at 948 + 320 = 1268 and the bottom one at 564 + 180 = 744; the points
    // sampled below are worked out from these.
    ASSERT_EQ(QRectF(surface->position(), surface->size()), QRectF(948, 564, 320, 180));

    // Wait for a frame of the pattern in the window, then read the corners.
    const QColor page(0x5a, 0x62, 0x70);
    // Kept outside the lambda so that the corners are read from the very frame that passed the
    // check.
    QImage frame;
    ASSERT_TRUE(waitUntil([&] {
        frame = window->grabWindow();
        // The middle of the width, 948 + 160, and 44 above the bottom edge; black there means that
        // no picture has been drawn yet.
        return frame.pixelColor(1108, 700) != QColor(Qt::black);
    }, 10s));
    // The top corners show the page; the bottom ones the soft edge under the
    // rectangle, never the video's black.
    for (QPoint corner : {QPoint(949, 565), QPoint(1266, 565)}) {
        SCOPED_TRACE(corner.x());
        EXPECT_EQ(frame.pixelColor(corner), page) << "cut round: the page shows through the corner";
    }
    // 742 and 1266 are each one pixel in from the last row, 743, and the last column, 1267.
    for (QPoint corner : {QPoint(949, 742), QPoint(1266, 742)}) {
        SCOPED_TRACE(corner.x());
        EXPECT_NE(frame.pixelColor(corner), QColor(Qt::black));
    }
    // Along the round edge the page and the video's black blend.
    const QColor edge = frame.pixelColor(951, 567);
    EXPECT_NE(edge, page);
    EXPECT_NE(edge, QColor(Qt::black));
    if (testing::screenshotsWanted()) {
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("mini-player"), QStringLiteral("playing")).isEmpty());
    }

    // Nothing is settled between the close and the checks: the service must let go and the loader
    // turn off within the call itself.
    view.close();
    EXPECT_TRUE(screen->isExiting());
    EXPECT_FALSE(service->isMinimised());
    EXPECT_FALSE(item("miniPlayerLoader")->property("active").toBool()) << "the floating video is gone";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
} // namespace tavelin

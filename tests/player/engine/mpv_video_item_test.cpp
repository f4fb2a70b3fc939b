#include "app/player/engine/engine_options.h"
#include "app/player/engine/mpv_engine.h"
#include "app/player/engine/mpv_video_item.h"
#include "tests/support/full_screen.h"
#include "tests/support/picture_check.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/test_media.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;
using testing::TestMedia;
using testing::runTask;
using testing::waitUntil;

// The item filling a window, over a real engine playing a file from a
// server on loopback. Real frames through the render API need a display
// with OpenGL: the screen-test pass under Xvfb gives one.
class MpvVideoItemScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display with OpenGL (Xvfb)";
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        ASSERT_TRUE(server.listen());
        window = std::make_unique<QQuickWindow>();
        video = new MpvVideoItem(window->contentItem());
        QObject::connect(window.get(), &QWindow::widthChanged, video, [this](int width) { video->setWidth(width); });
        QObject::connect(window.get(), &QWindow::heightChanged, video, [this](int height) { video->setHeight(height); });
        video->setEngine(engine.get());
    }
    void TearDown() override
    {
        if (!window) return;
        // Disposed while shown: the item lets go of the core at the next
        // frame, after which the core is destroyed without a hang.
        engine->dispose();
        window->update();
        EXPECT_TRUE(waitUntil([] { return pendingMpvTeardowns() == 0 && waitForMpvTeardowns(0ms); }, 20s));
        window.reset();
        engine.reset();
        EXPECT_TRUE(waitForMpvTeardowns(20s));
    }

    // Shows the window at the size and plays the file until frames are drawn.
    void play(const QString& file, QSize size)
    {
        server.on("/media", ScriptedResponse::text(TestMedia::read(file), 200, "video/mp4"));
        window->resize(size);
        video->setSize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EngineAttempt attempt;
        attempt.userAgent = userAgentForIndex(0);
        attempt.url = server.baseUrl() + u"/media"_qs;
        runTask(applyEngineOptions(*engine, attempt));
        runTask(engine->open(attempt.url, mediaRequestHeaders(attempt.userAgent, {})));
        ASSERT_TRUE(waitUntil([&] { return video->framesRendered() > 10; }, 20s)) << video->framesRendered();
    }

    ScriptedHttpServer server;
    std::unique_ptr<MpvEngine> engine = std::make_unique<MpvEngine>(MpvCoreConfig{u"libmpv"_qs, u"null"_qs});
    std::unique_ptr<QQuickWindow> window;
    MpvVideoItem* video = nullptr;
};

TEST_F(MpvVideoItemScreenTest, ShowsTheFramesOfThePlayingMedia)
{
    ASSERT_NO_FATAL_FAILURE(play(TestMedia::mp4(5), QSize(640, 480)));
    // The test pattern has bars of many colours; a black or empty view has one.
    const QImage frame = window->grabWindow();
    QSet<QRgb> colours;
    for (int y = 0; y < frame.height(); y += 8) {
        for (int x = 0; x < frame.width(); x += 8) colours.insert(frame.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 20);
    testing::keepScreenshot(window.get(), u"player-video"_qs, u"playing"_qs);
}

// The picture the window shows against the frame ffmpeg decodes from the
// same file: every still part of it in its place (the yellow band at the
// top, the magenta one at the bottom), in a window of another shape than the
// picture and in full screen.
TEST_F(MpvVideoItemScreenTest, ShowsThePictureTheWayUpItsSourceHasIt)
{
    const QString clip = TestMedia::bandedMp4();
    const QImage source = TestMedia::decodedFrame(clip, 1);
    ASSERT_NO_FATAL_FAILURE(play(clip, QSize(800, 450)));

    const auto expectTheSourcesWayUp = [&](const char* state) {
        SCOPED_TRACE(state);
        // A few frames drawn at the window's present size.
        const int drawn = video->framesRendered();
        ASSERT_TRUE(waitUntil([&] { return video->framesRendered() > drawn + 5; }, 20s));
        const QImage shown = window->grabWindow();
        const QRect picture = testing::containedRect(source.size(), shown.rect());
        const QStringList differences = testing::pictureDifferences(shown, picture, source, TestMedia::bandedMp4StillParts());
        EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
        testing::keepScreenshot(window.get(), u"player-video"_qs, QString::fromLatin1(state));
    };
    expectTheSourcesWayUp("banded-window");

    const testing::FullScreenStandIn windowManager(*window);
    window->showFullScreen();
    const QSize screen = window->screen()->size();
    ASSERT_TRUE(waitUntil([&] { return window->size() == screen && video->size() == QSizeF(screen); })) << window->width() << " x " << window->height();
    expectTheSourcesWayUp("banded-full-screen");
}

} // namespace
} // namespace tavelin

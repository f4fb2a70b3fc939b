#include "app/player/engine/engine_options.h"
#include "app/player/engine/mpv_engine.h"
#include "app/player/engine/mpv_video_item.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/test_media.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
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

// Real frames through the render API need a display with OpenGL: the
// screen-test pass under Xvfb gives one.
TEST(MpvVideoItemScreenTest, ShowsTheFramesOfThePlayingMedia)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display with OpenGL (Xvfb)";
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    ScriptedHttpServer server;
    ASSERT_TRUE(server.listen());
    server.on("/clip.mp4", ScriptedResponse::text(TestMedia::read(TestMedia::mp4(5)), 200, "video/mp4"));

    auto engine = std::make_unique<MpvEngine>(MpvCoreConfig{u"libmpv"_qs, u"null"_qs});
    {
        QQuickWindow window;
        window.resize(640, 480);
        auto* video = new MpvVideoItem(window.contentItem());
        video->setSize(QSizeF(640, 480));
        video->setEngine(engine.get());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        EngineAttempt attempt;
        attempt.userAgent = userAgentForIndex(0);
        attempt.url = server.baseUrl() + u"/clip.mp4"_qs;
        runTask(applyEngineOptions(*engine, attempt));
        runTask(engine->open(attempt.url, mediaRequestHeaders(attempt.userAgent, {})));
        ASSERT_TRUE(waitUntil([&] { return video->framesRendered() > 10; }, 20s)) << video->framesRendered();

        // The test pattern has bars of many colours; a black or empty view has one.
        const QImage frame = window.grabWindow();
        QSet<QRgb> colours;
        for (int y = 0; y < frame.height(); y += 8) {
            for (int x = 0; x < frame.width(); x += 8) colours.insert(frame.pixel(x, y));
        }
        EXPECT_GT(colours.size(), 20);
        testing::keepScreenshot(&window, u"player-video"_qs, u"playing"_qs);

        // Disposed while shown: the item lets go of the core at the next
        // frame, after which the core is destroyed without a hang.
        engine->dispose();
        window.update();
        EXPECT_TRUE(waitUntil([] { return pendingMpvTeardowns() == 0 && waitForMpvTeardowns(0ms); }, 20s));
    }
    engine.reset();
    EXPECT_TRUE(waitForMpvTeardowns(20s));
}

} // namespace
} // namespace tavelin

#include "host/main_window.h"
#include "host/main_window_placement.h"
#include "platform/embedding/hang_watchdog_channel.h"
#include "platform/embedding/method_channel.h"
#include "tests/support/run_task.h"
#include "tests/support/thread_names.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

TEST(MainWindowPlacementTest, TheSmallerOfTheAvailableAreaAnd1280By820CentredOnIt)
{
    const struct {
        QRectF available;
        QRectF frame;
    } cases[] = {
        // A large screen with a 25-pixel panel: the largest window, centred, half pixels kept.
        {QRectF(0, 25, 1920, 1055), QRectF(320, 142.5, 1280, 820)},
        // Smaller than the largest window: it fills the area.
        {QRectF(0, 25, 1200, 775), QRectF(0, 25, 1200, 775)},
        // Smaller than the minimum size too: not raised to it.
        {QRectF(0, 0, 900, 600), QRectF(0, 0, 900, 600)},
        // A second screen to the right: centred on that screen.
        {QRectF(1920, 0, 2560, 1400), QRectF(2560, 290, 1280, 820)},
    };
    for (const auto& c : cases) {
        const MainWindowPlacement placement = mainWindowPlacement(c.available);
        ASSERT_TRUE(placement.frame.has_value());
        EXPECT_EQ(*placement.frame, c.frame);
    }
    // No screen at all: the content area gets the largest size, the window system the place.
    const MainWindowPlacement unplaced = mainWindowPlacement(std::nullopt);
    EXPECT_FALSE(unplaced.frame.has_value());
    EXPECT_EQ(unplaced.contentSize, QSizeF(1280, 820));
}

TEST(MainWindowPlacementTest, TheContentGoesInsideTheFrameOnceItsMarginsAreKnown)
{
    const struct {
        QRectF available;
        QMargins margins;
        QRect content;
    } cases[] = {
        // Before the window manager has framed the window: the content is the frame.
        {QRectF(0, 0, 1920, 1080), QMargins(), QRect(320, 130, 1280, 820)},
        // A 20-pixel title bar and thin borders: all of it inside 1280 x 820 at (320, 130).
        {QRectF(0, 0, 1920, 1080), QMargins(1, 20, 1, 5), QRect(321, 150, 1278, 795)},
        // A laptop screen: the frame fills the height, the title bar stays on the screen.
        {QRectF(0, 0, 1366, 768), QMargins(4, 28, 4, 4), QRect(47, 28, 1272, 736)},
        // A half-pixel corner goes to the pixel before it.
        {QRectF(0, 25, 1920, 1055), QMargins(2, 30, 2, 2), QRect(322, 172, 1276, 788)},
    };
    for (const auto& c : cases) {
        const QRect frame = wholePixelFrame(*mainWindowPlacement(c.available).frame);
        EXPECT_EQ(contentGeometryInFrame(frame, c.margins), c.content);
        EXPECT_EQ(contentGeometryInFrame(frame, c.margins).marginsAdded(c.margins), frame);
    }
}

// The kernel keeps the first 15 bytes of a thread's name.
const QString kWatchdogThread = MainThreadHangWatchdog::kThreadName.left(15);

TEST(MainWindowTest, SetUpSizesTheWindowOnItsScreenAndStartsTheWatchdogThatEndsWithTheWindow)
{
    auto messenger = std::make_shared<MethodMessenger>();
    QObject appSide;
    int pings = 0;
    messenger->setHandler(kHangWatchdogChannel, &appSide, [&](const MethodCall& call, const MethodReply& reply) {
        if (call.method == kHangWatchdogPing) ++pings;
        reply.success(true);
    });
    {
        MainWindow window(messenger, HangWatchdogTiming{50ms, 200ms});
        // The thread names itself once it runs.
        EXPECT_TRUE(waitUntil([] { return testing::threadNamesOfThisProcess().contains(kWatchdogThread); }, 2s));
        window.setUp();
        window.setUp();
        EXPECT_EQ(window.minimumSize(), QSize(960, 640));
        const QRect available = window.screen()->availableGeometry();
        const QRectF expected = *mainWindowPlacement(QRectF(available)).frame;
        EXPECT_EQ(window.geometry().size(), expected.size().toSize());
        EXPECT_TRUE(available.contains(window.geometry())) << "on its own screen";
        // The channel is open: pings reach the app's side.
        ASSERT_TRUE(waitUntil([&] { return pings >= 2; }, 2s));
    }
    EXPECT_FALSE(testing::threadNamesOfThisProcess().contains(kWatchdogThread)) << "the watchdog's thread ends with the window";
    const int afterClose = pings;
    QTest::qWait(200);
    EXPECT_EQ(pings, afterClose);
}

TEST(MainWindowTest, TheWatchdogPausesWhileTheApplicationIsNotActive)
{
    auto messenger = std::make_shared<MethodMessenger>();
    QObject appSide;
    int pings = 0;
    messenger->setHandler(kHangWatchdogChannel, &appSide, [&](const MethodCall&, const MethodReply& reply) {
        ++pings;
        reply.success(true);
    });
    MainWindow window(messenger, HangWatchdogTiming{50ms, 200ms});
    window.setUp();
    ASSERT_TRUE(waitUntil([&] { return pings >= 2; }, 2s));

    // The application's state notifications, as the window system sends
    // them when another program takes the focus and gives it back.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    QTest::qWait(100);
    const int whileInactive = pings;
    QTest::qWait(300);
    EXPECT_EQ(pings, whileInactive);

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(waitUntil([&] { return pings > whileInactive + 1; }, 2s));
}

} // namespace
} // namespace tavelin

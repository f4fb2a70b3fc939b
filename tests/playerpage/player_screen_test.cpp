#include "app/kit/config/feature_flags.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/player/engine/mpv_engine.h"
#include "app/player/engine/mpv_video_item.h"
#include "app/storage/stored_record.h"
#include "tests/player/native/fake_native_side.h"
#include "tests/playerpage/player_page_rig.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/quick_items.h"
#include "tests/support/remote_play_world.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_media.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::findItem;
using testing::waitUntil;

// Finds the QML files in the folder beside this source file, so the source tree has to be present
// when the tests run.
QUrl testQml(const char* name)
{
    return QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
}

// The player route in a window with the app's navigator, over the fakes of
// the page world; `engines` makes each page's engine.
class PlayerScreenTest : public ::testing::Test {
protected:
    explicit PlayerScreenTest(testing::PlayerPageWorld::EngineMaker engines = [] { return std::make_shared<testing::FakeMediaEngine>(); })
        : world(std::move(engines), std::make_shared<testing::ManualScheduler>(), testQml("PlayerStubPage.qml"))
    {
    }

    // Prepares the QML engine but opens nothing yet, so that a test can still change the fakes
    // before the page first uses them.
    void SetUp() override
    {
        world.prepareWindow(qml, warnings, boxes.opener);
    }
    void TearDown() override { qml.clearComponentCache(); }

    // Opens the window on the stub page and pushes the player; its page.
    QQuickItem* openPlayer(const PlayerPageParams& params)
    {
        qml.load(testQml("PlayerTestWindow.qml"));
        // A QML file that does not load leaves no root object. The null result ends the test at
        // its ASSERT_NE, which prints the collected warnings.
        if (qml.rootObjects().isEmpty()) return nullptr;
        window = qobject_cast<QQuickWindow*>(qml.rootObjects().first());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Key presses need an active window. The result of the wait is dropped, so a platform that
        // does not grant activation does not fail at this point.
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window);
        // Home goes under the player so that there is a page to return to; tests later check for a
        // depth of two and for going back to home.
        world.navigation->pushRoute(QStringLiteral("home"));
        if (!waitUntil([&] { return page() && page()->objectName() == QStringLiteral("page-home"); })) return nullptr;
        world.navigation->pushRoute(QStringLiteral("player"), QVariant::fromValue(params));
        if (!waitUntil([&] { return page() && page()->objectName() == QStringLiteral("playerPage"); })) return nullptr;
        // The player is the current page before its transition has ended. Waiting for the
        // navigator to finish keeps later clicks from aiming at items that still move.
        if (!waitUntil([&] { return !window->findChild<QQuickItem*>(QStringLiteral("navigator"))->property("busy").toBool(); })) return nullptr;
        screen = qobject_cast<PlayerScreenController*>(world.navigation->topPage()->controller());
        return page();
    }
    QQuickItem* page() const { return testing::currentPageOf(window); }
    QQuickItem* find(const QString& name) const { return findItem(page(), name); }
    // Visibility takes the parents into account but opacity is the item's own, so an item inside a
    // faded-out parent still counts as shown. Ask for the item that fades itself.
    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible() && item->opacity() > 0;
    }
    // A missing item gives an empty text, so a comparison fails with a message and does not crash.
    QString textOf(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    void key(Qt::Key which) { QTest::keyClick(window, which); }
    void keep(const QString& state)
    {
        if (testing::screenshotsWanted()) EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("player"), state).isEmpty());
    }

    // Members are destroyed in reverse order: the QML engine, with the window it owns, goes before
    // the world and the environment its pages use. Keep qml declared after both.
    testing::BoxTestEnvironment boxes;
    testing::PlayerPageWorld world;
    QQmlApplicationEngine qml;
    QQuickWindow* window = nullptr;
    PlayerScreenController* screen = nullptr;
    QStringList warnings;
};

TEST_F(PlayerScreenTest, TheErrorOverlayOffersRetryAndOnAChannelListTheNextChannel)
{
    // Set before the page opens, because opening the player already asks for an address.
    world.sources->fail = true;
    // The list starts at index 1, so the next channel is index 2 and the ids asked for below are
    // 1001 and 1002.
    ASSERT_NE(openPlayer(testing::channelList(4, 1)), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(u"errorText"_qs); }));
    EXPECT_EQ(textOf(u"errorText"_qs), u"No playable address was found for this item."_qs);
    EXPECT_TRUE(shown(u"retryButton"_qs));
    EXPECT_TRUE(shown(u"nextChannelButton"_qs));
    EXPECT_FALSE(shown(u"videoView"_qs)) << "the error takes the whole area";
    keep(u"error"_qs);

    // The next channel, from the keyboard-free button.
    world.sources->fail = false;
    QQuickItem* next = find(u"nextChannelButton"_qs);
    // Clicks are given in window coordinates, so the centre of the button is mapped from its own
    // coordinates into the scene first.
    QTest::mouseClick(window, Qt::LeftButton, {}, next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return screen->currentIndex() == 2 && !shown(u"errorText"_qs); }));
    EXPECT_EQ(world.requestedIds(), (QStringList{u"1001"_qs, u"1002"_qs}));

    // A movie only offers retry.
    world.player->setError(u"Playback failed. Please try again."_qs);
    world.settle();
    screen->retry();
    world.settle();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(PlayerScreenTest, BufferingAndRetriesAreShownOverTheVideo)
{
    ASSERT_NE(openPlayer(testing::movie()), nullptr) << warnings.join('\n').toStdString();
    // The fake engine has not reported any playback yet, so the page stays in its loading state
    // until the test acts.
    ASSERT_TRUE(waitUntil([&] { return shown(u"bufferingSpinner"_qs); }));
    EXPECT_FALSE(shown(u"bufferingText"_qs)) << "no text while just loading";
    keep(u"buffering"_qs);

    // The engine refuses the open: the retry count is shown.
    world.fakeEngine().refuseOpens = 3;
    screen->retry();
    world.settle();
    // The page's clock stands still unless moved by hand, so the pause between tries passes only
    // through this step.
    world.advance(6s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"bufferingText"_qs); }));
    EXPECT_TRUE(textOf(u"bufferingText"_qs).startsWith(u"Retrying ("_qs)) << textOf(u"bufferingText"_qs).toStdString();
    keep(u"retrying"_qs);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(PlayerScreenTest, TheUpNextCardOffersTheNextEpisodeAndCancelHidesIt)
{
    ASSERT_NE(openPlayer(testing::series(3)), nullptr) << warnings.join('\n').toStdString();
    // The length comes first, then the position: 1200 - 1140 leaves 60 s, the first moment at
    // which the card is offered.
    world.play(1200s, 1140s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"upNextCard"_qs); }));
    EXPECT_EQ(textOf(u"upNextTitle"_qs), u"Up next"_qs);
    EXPECT_EQ(textOf(u"upNextEpisode"_qs), u"S1E2 · Chapter 2"_qs);
    EXPECT_EQ(textOf(u"playerTitle"_qs), u"Harbour Lights"_qs);
    EXPECT_EQ(textOf(u"playerEpisodeLabel"_qs), u"S1E1 · Chapter 1"_qs);
    keep(u"up-next"_qs);

    // The position changes only when the engine reports it. Moving the clock by 10 s hides the
    // controls but leaves the countdown at 1200 - 1193 = 7 s.
    Q_EMIT world.fakeEngine().positionChanged(1193s);
    world.advance(10s);
    ASSERT_TRUE(waitUntil([&] { return textOf(u"upNextTitle"_qs) == u"Next episode in 7 s"_qs; }));
    EXPECT_FALSE(shown(u"topBar"_qs)) << "the controls hid after 10 s";
    keep(u"up-next-countdown"_qs);

    QQuickItem* cancel = find(u"upNextCancel"_qs);
    QTest::mouseClick(window, Qt::LeftButton, {}, cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return !shown(u"upNextCard"_qs); }));
    // Cancelling takes the card away without moving to the second episode.
    EXPECT_EQ(screen->currentIndex(), 0);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(PlayerScreenTest, ALiveChannelFarBehindShowsTheLiveBadgeAndNoSeekBar)
{
    ASSERT_NE(openPlayer(testing::channelList(3, 0)), nullptr) << warnings.join('\n').toStdString();
    // A length of zero goes with a live stream; the page then has nothing to seek in.
    world.play(0s, 100s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"topBar"_qs); }));
    EXPECT_FALSE(shown(u"seekBar"_qs));
    EXPECT_FALSE(shown(u"liveBadge"_qs));
    // Paused, the channel falls behind real time.
    screen->togglePlayPause();
    // The fake engine does not have to answer the toggle by itself, so the test reports the pause
    // as a real engine would.
    Q_EMIT world.fakeEngine().playingChanged(false);
    // Twelve single steps instead of one jump give the page a turn at every second while the lag
    // grows.
    for (int second = 0; second < 12; ++second) world.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"liveBadge"_qs); })) << "lag " << world.player->state().liveLag.count();
    keep(u"live-badge"_qs);

    // Starting the channel has already opened the stream once, so only a higher count proves that
    // the badge opened it again.
    const int opens = static_cast<int>(world.fakeEngine().opens.size());
    QQuickItem* badge = find(u"liveBadge"_qs);
    QTest::mouseClick(window, Qt::LeftButton, {}, badge->mapToScene(QPointF(badge->width() / 2, badge->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return world.fakeEngine().opens.size() > opens; })) << "back to the live edge";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(PlayerScreenTest, ThePictureInPictureButtonIsThereOnlyWhileThePlatformShowsTheVideo)
{
    // Stands at the native end of the channel before the page opens and records the methods called
    // on it.
    testing::FakeNativeSide native(world.native, kPictureInPictureChannel);
    ASSERT_NE(openPlayer(testing::movie()), nullptr) << warnings.join('\n').toStdString();
    world.play(3600s, 60s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"topBar"_qs); }));
    EXPECT_FALSE(shown(u"pictureInPictureButton"_qs)) << "the desktop never shows it";
    EXPECT_TRUE(shown(u"fullscreenButton"_qs));

    // The button follows what the platform reports, not what the page asked for. As the report
    // says the video is already in the small window, a click has to call "exit".
    world.pictureInPicture->report({.supported = true, .active = true});
    ASSERT_TRUE(waitUntil([&] { return shown(u"pictureInPictureButton"_qs); }));
    EXPECT_EQ(find(u"pictureInPictureButton"_qs)->property("label").toString(), u"Picture in picture"_qs);
    screen->showPointer();
    // The action row places the new button in the next frame.
    QSignalSpy frame(window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(frame.wait());
    keep(u"picture-in-picture"_qs);
    QQuickItem* button = find(u"pictureInPictureButton"_qs);
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return native.methods().contains(u"exit"_qs); }));

    // The active field is left at its default of false: support alone does not keep the button.
    world.pictureInPicture->report({.supported = true});
    ASSERT_TRUE(waitUntil([&] { return !shown(u"pictureInPictureButton"_qs); }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(PlayerScreenTest, GrowsOutOfItsLaunchRectangleToTheWholeWindow)
{
    PlayerPageParams params = testing::movie();
    // A rectangle smaller than the window and away from its corner, so both the size and the
    // position have to change during the growth.
    params.launchRect = QRectF(120, 200, 320, 180);
    ASSERT_NE(openPlayer(params), nullptr) << warnings.join('\n').toStdString();
    EXPECT_TRUE(window->findChild<QQuickItem*>(u"navigator"_qs)->property("ownTransition").toBool()) << "no fade on top of the growth";
    QQuickItem* frame = find(u"playerFrame"_qs);
    ASSERT_NE(frame, nullptr);
    // The growth is an animation, so the final size is awaited first; position, corner radius and
    // opacity are read once it has been reached.
    ASSERT_TRUE(waitUntil([&] { return frame->width() == page()->width() && frame->height() == page()->height(); }));
    EXPECT_EQ(frame->position(), QPointF(0, 0));
    EXPECT_EQ(frame->property("radius").toDouble(), 0.0);
    EXPECT_EQ(page()->opacity(), 1.0);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The player with play on TV against the service stand-in and a fake TV of
// the same user.
class PlayerRemotePlayScreenTest : public PlayerScreenTest {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // the window before using it.
        ASSERT_TRUE(tvWorld.ready());
        PlayerScreenTest::SetUp();
        tvWorld.registerIn(ServiceLocator::instance());
    }
    void TearDown() override
    {
        // The page's controller goes before the stand-in it talks to.
        if (window && world.navigation->topRoute() == u"player"_qs) world.navigation->popRouteIfPossible();
        world.navigation->releaseAllPages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The flags are shared by the whole process; without the reset a switch turned off in one
        // test would stay off in the next.
        FeatureFlags::instance().reset();
        PlayerScreenTest::TearDown();
    }
    QString snackText() const { return find(u"playerSnacks"_qs)->property("currentText").toString(); }
    QQuickItem* tvIcon() const { return find(u"playOnTvIcon"_qs); }

    testing::RemotePlayWorld tvWorld;
};

TEST_F(PlayerRemotePlayScreenTest, TheTopBarSendsThePlaybackAndATvThatStartsItClosesThePlayerHere)
{
    auto tv = tvWorld.bringUpTv(u"tv-living-room"_qs);
    // The TV takes the request but does not answer, which holds the page in its sending state long
    // enough to check it. The answer is given by hand further down.
    tv->answerWith(testing::FakeTv::Answer::silence);
    ASSERT_NE(openPlayer(testing::movie(u"m7"_qs)), nullptr) << warnings.join('\n').toStdString();
    world.play(3600s, 600s);
    screen->showPointer();
    ASSERT_TRUE(waitUntil([&] { return tvIcon() && tvIcon()->isVisible(); })) << "the icon shows once the TV is listed";
    keep(u"play-on-tv"_qs);

    QTest::mouseClick(window, Qt::LeftButton, {}, tvIcon()->mapToScene(QPointF(tvIcon()->width() / 2, tvIcon()->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return tv->claimed().size() == 1; }));
    const RemotePlayPayload sent = tv->claimed().first().payload;
    EXPECT_EQ(sent.type, RemotePlayContentType::movie);
    EXPECT_EQ(sent.streamId, u"m7"_qs);
    EXPECT_EQ(sent.accountId, testing::RemotePlayWorld::kAccountId);
    // The position of 600 s given to play() arrives as 600000 ms.
    EXPECT_EQ(sent.startPosition, std::chrono::milliseconds(600000)) << "the TV goes on where this computer stood";
    ASSERT_TRUE(waitUntil([&] { return find(u"playOnTvProgress"_qs)->isVisible(); }));
    EXPECT_FALSE(tvIcon()->isVisible()) << "the progress stands in the icon's place";
    EXPECT_EQ(snackText(), u"Sending to the TV…"_qs);
    // The controls stay while the TV is awaited.
    world.advance(15s);
    EXPECT_TRUE(shown(u"topBar"_qs));
    keep(u"play-on-tv-busy"_qs);

    testing::runTask(tv->answerLast(testing::FakeTv::Answer::start));
    ASSERT_TRUE(waitUntil([&] { return world.navigation->topRoute() == u"home"_qs; })) << "the player here closed";
    EXPECT_EQ(tvWorld.messages, (QStringList{u"remote_play_sending"_qs, u"remote_play_started"_qs}));
    EXPECT_EQ(tvWorld.results(u"remote_play_result"_qs), QStringList{u"started"_qs});
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(PlayerRemotePlayScreenTest, WithTheSwitchOffThePlayerHasNoTvIcon)
{
    auto tv = tvWorld.bringUpTv(u"tv-living-room"_qs);
    json::object flags{{"remote_play_enabled", false}};
    // Read before the player opens, so the page sees the switch off from its start.
    FeatureFlags::instance().readFrom(flags);
    ASSERT_NE(openPlayer(testing::movie()), nullptr) << warnings.join('\n').toStdString();
    world.play(3600s, 0s);
    screen->showPointer();
    ASSERT_TRUE(waitUntil([&] { return shown(u"topBar"_qs); }));
    // Lets outstanding work run to its end; otherwise the empty request list below could just mean
    // that a request was still on its way.
    tvWorld.settle();
    // Both outcomes are accepted: an icon that was not created and one that is hidden.
    EXPECT_FALSE(tvIcon() && tvIcon()->isVisible());
    EXPECT_TRUE(tvWorld.standin.requestsTo("/rest/v1/rpc/list_playback_targets").isEmpty()) << "nothing asks for the TVs";
}

// The screen over the real engine and the render API: a generated test
// pattern served on loopback, driven from the keyboard.
class PlayerVideoScreenTest : public PlayerScreenTest {
protected:
    PlayerVideoScreenTest()
        : PlayerScreenTest([] { return std::make_shared<MpvEngine>(MpvCoreConfig{u"libmpv"_qs, u"null"_qs}); })
    {
    }
    void SetUp() override
    {
        // Skips before the base set-up, so no window exists; TearDown still runs and has to cope
        // with that.
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display with OpenGL (Xvfb)";
        PlayerScreenTest::SetUp();
        // A local file: seeking needs ranged reads, which the scripted server does not answer.
        ASSERT_TRUE(media.isValid());
        // The file name has to match what the fake sources put together from the folder, the
        // item's id and the extension set below.
        ASSERT_TRUE(QFile::copy(testing::TestMedia::mp4(30), media.filePath(u"m1.mp4"_qs)));
        world.sources->baseUrl = media.path() + u'/';
        world.sources->extension = u".mp4"_qs;
    }
    void TearDown() override
    {
        // The page is left first so that its engine starts closing, and the wait at the end gives
        // mpv up to 20 s to finish. The null check covers a skipped test.
        if (window) world.navigation->popRouteIfPossible();
        PlayerScreenTest::TearDown();
        waitForMpvTeardowns(20s);
    }
    int framesRendered() const
    {
        auto* video = qobject_cast<MpvVideoItem*>(find(u"videoView"_qs));
        return video ? video->framesRendered() : 0;
    }
    // Samples every eighth pixel in both directions: a 640 × 480 image gives 80 × 60 = 4800
    // samples. A plain black view yields a single colour, a picture with bars many.
    int colourCount() const
    {
        const QImage frame = window->grabWindow();
        QSet<QRgb> colours;
        for (int y = 0; y < frame.height(); y += 8) {
            for (int x = 0; x < frame.width(); x += 8) colours.insert(frame.pixel(x, y));
        }
        return static_cast<int>(colours.size());
    }

    QTemporaryDir media;
};

TEST_F(PlayerVideoScreenTest, ShowsThePictureAndAnswersTheKeyboard)
{
    ASSERT_NE(openPlayer(testing::movie()), nullptr) << warnings.join('\n').toStdString();
    // mpv runs in real time and not on the manual clock, hence the long limit. More than ten
    // frames show that the picture moves on and is not just a first still.
    ASSERT_TRUE(waitUntil([&] { return framesRendered() > 10 && screen->playing() && !screen->buffering(); }, 20s)) << framesRendered();
    EXPECT_GT(colourCount(), 20) << "the test pattern's bars, not a black or empty view";
    EXPECT_TRUE(shown(u"topBar"_qs));
    EXPECT_EQ(textOf(u"playerTitle"_qs), u"The Long Night"_qs);
    EXPECT_EQ(textOf(u"durationText"_qs), u"00:30"_qs);
    keep(u"controls-shown"_qs);

    world.advance(10s);
    ASSERT_TRUE(waitUntil([&] { return !shown(u"topBar"_qs); }));
    // Counted again with the controls gone, so the colours must come from the picture and not from
    // the buttons over it.
    EXPECT_GT(colourCount(), 20);
    keep(u"controls-hidden"_qs);

    // The keys work with no mouse at all.
    key(Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return shown(u"seekPill"_qs); }));
    EXPECT_EQ(textOf(u"seekPillText"_qs), u"15s+"_qs);
    keep(u"seek-forward"_qs);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !screen->playing(); }));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return screen->playing(); }));
    key(Qt::Key_Down);
    EXPECT_EQ(screen->volume(), 95);
    // Muting reads as volume 0, yet the earlier 95 is remembered and comes back with the second
    // press.
    key(Qt::Key_M);
    EXPECT_EQ(screen->volume(), 0);
    key(Qt::Key_M);
    EXPECT_EQ(screen->volume(), 95);
    key(Qt::Key_F);
    ASSERT_TRUE(waitUntil([&] { return screen->fullscreen(); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !screen->fullscreen(); }));
    // One request to enter and one to leave: the single Escape did not also ask for anything else.
    EXPECT_EQ(world.windowManager->requests, (QList<bool>{true, false}));
    EXPECT_EQ(world.navigation->depth(), 2) << "Escape left full screen, not the page";

    // The volume slider opens under the pointer.
    screen->toggleControls();
    ASSERT_TRUE(waitUntil([&] { return shown(u"volumeButton"_qs); }));
    QQuickItem* volume = find(u"volumeButton"_qs);
    QTest::mouseMove(window, volume->mapToScene(QPointF(volume->width() / 2, volume->height() / 2)).toPoint());
    // The slider widens step by step, so its width is awaited and not read at once.
    ASSERT_TRUE(waitUntil([&] { return find(u"volumeSlider"_qs)->width() >= 96; }));
    keep(u"volume"_qs);

    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return world.navigation->depth() == 1; })) << "Escape goes back";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(PlayerVideoScreenTest, TheStreamInformationComesFromTheEngine)
{
    ASSERT_NE(openPlayer(testing::movie()), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return framesRendered() > 10 && screen->playing(); }, 20s));
    // The panel is created on its own and given the page's engine, so its rows are tested without
    // the page's way of opening it.
    QQmlComponent component(&qml);
    component.setData("import QtQuick\nimport Tavelin.PlayerPage\nPlayerStreamInfoPanel { x: 460; y: 160 }", QUrl());
    // The pointer owns the panel. setParentItem only places it in the window's scene and does not
    // pass on ownership, so the reset at the end removes it while the engine it reads from still
    // exists.
    std::unique_ptr<QObject> made(component.create());
    ASSERT_NE(made, nullptr) << component.errorString().toStdString();
    auto* panel = qobject_cast<QQuickItem*>(made.get());
    panel->setProperty("engine", QVariant::fromValue<QObject*>(screen->engineObject()));
    panel->setParentItem(window->contentItem());
    const auto row = [&](const char* key) {
        QQuickItem* found = findItem(panel, u"streamInfoRow-"_qs + QString::fromLatin1(key));
        return found ? found->property("value").toString() : QString();
    };
    // The engine reports its details some time after playback starts. Once the resolution is
    // there, the rows below are read without waiting; for audio and buffer only the fixed part of
    // the text is compared.
    ASSERT_TRUE(waitUntil([&] { return row("player_info_resolution") == u"320×240"_qs; }, 10s)) << row("player_info_resolution").toStdString();
    EXPECT_EQ(row("player_info_video"), u"H264"_qs);
    EXPECT_EQ(row("player_info_frame_rate"), u"25 fps"_qs);
    EXPECT_TRUE(row("player_info_audio").startsWith(u"AAC"_qs)) << row("player_info_audio").toStdString();
    EXPECT_EQ(row("player_info_decoder"), u"Software decoding"_qs);
    EXPECT_TRUE(row("player_info_buffer").endsWith(u" s"_qs)) << row("player_info_buffer").toStdString();
    keep(u"stream-info"_qs);
    made.reset();
}

} // namespace
} // namespace tavelin

/*
 * Runs the player screen's controller against a PlayerPageWorld and checks what reaches the fake
 * engine, the stream sources, the navigation and the playback state. Most tests follow one path:
 * store settings or progress, open a page, emit engine signals, call the controller as a key or
 * button would, settle, then compare. Time passes only through advance(), so limits such as 1.5, 3
 * or 10 seconds are tested without waiting. Tests that open a second page first close the one
 * before and let a second pass.
 */
#include "app/playerpage/player_screen_controller.h"
#include "tests/player/native/fake_native_side.h"
#include "tests/playerpage/player_page_rig.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::PlayerPageWorld;
using testing::runTask;

// The stored position of the movie "m1" of the selected account.
WatchProgress movieProgress(std::int64_t seconds, std::optional<std::int64_t> total = std::nullopt)
{
    // `duration` carries the position reached, in seconds, and `totalDuration` the length, which
    // may be unknown.
    WatchProgress progress;
    progress.accountId = u"acc-1"_qs;
    progress.streamId = u"m1"_qs;
    progress.streamType = StreamType::movie;
    progress.duration = seconds;
    progress.totalDuration = total;
    return progress;
}

class PlayerScreenControllerTest : public ::testing::Test {
protected:
    // Built anew for each test, so stored settings, progress and requests never carry over from
    // one test to the next.
    PlayerPageWorld world;
    // The engine of the page opened last.
    testing::FakeMediaEngine& engine() const { return world.fakeEngine(); }

    // A copy taken at the time of the call, so read it again after each step. Before the first
    // open there is no player to ask.
    PlaybackState state() const { return world.player->state(); }
    QList<Micros> seeks() const { return engine().seeks; }
};

TEST_F(PlayerScreenControllerTest, StartsAtTheClampedIndexWithTheStoredPictureFit)
{
    // Stored before the page opens, because the picture fit is expected in the state as soon as
    // open() returns.
    runTask(world.settings->setAspect(u"cover"_qs));
    auto* screen = world.open(testing::channelList(3, 7));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentIndex(), 2) << "past the end starts at the last item";
    EXPECT_EQ(world.requestedIds(), QStringList{u"1002"_qs});
    EXPECT_EQ(engine().openedUrls(), QStringList{u"http://panel.example/1002"_qs});
    EXPECT_EQ(state().videoFit, VideoFit::cover);
    EXPECT_EQ(screen->currentTitle(), u"Channel 2"_qs);
    world.navigation->popRouteIfPossible();
    world.advance(1s);

    runTask(world.settings->setAspect(u"zoom"_qs));
    screen = world.open(testing::channelList(3, -4));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentIndex(), 0);
    // The list runs on across pages and still begins with "1002" from the first one, so only its
    // last entry is compared.
    EXPECT_EQ(world.requestedIds().last(), u"1000"_qs);
    EXPECT_EQ(state().videoFit, VideoFit::contain) << "an unknown stored name";
}

TEST_F(PlayerScreenControllerTest, WithoutArgumentsOrAccountItShowsTheErrorAndOpensNothing)
{
    // Arguments of another kind count as none.
    auto* screen = world.openWith(QVariant::fromValue(QString(u"not the arguments"_qs)));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(state().errorMessage, u"The player was opened without anything to play."_qs);
    EXPECT_TRUE(world.sources->requests.isEmpty());
    world.navigation->popRouteIfPossible();
    world.advance(1s);

    // The arguments are good this time, so the error can come only from the missing account, and
    // it comes before a stream source is asked for.
    world.lists.accounts->selectNone();
    screen = world.open(testing::movie());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(state().errorMessage, u"No provider account is selected. Choose an account and try again."_qs);
    EXPECT_TRUE(world.sources->requests.isEmpty());
    EXPECT_TRUE(engine().opens.isEmpty());

    // Retry asks for the account again once one is chosen.
    world.lists.accounts->select(u"acc-2"_qs);
    screen->retry();
    world.settle();
    // The failed open made no request, so this single "m1" is the work of retry().
    EXPECT_EQ(world.requestedIds(), QStringList{u"m1"_qs});
    EXPECT_EQ(engine().opens.size(), 1);
}

TEST_F(PlayerScreenControllerTest, AnnouncesTheResumePointOnceWhenPlaybackReallyRuns)
{
    // The row must be there before the page opens, as the stored position is sought while opening.
    // 754 s is 12 * 60 + 34, shown as 12:34.
    world.lists.progressTable->rows.push_back(movieProgress(754, 5400));
    auto* screen = world.open(testing::movie());
    ASSERT_NE(screen, nullptr);
    QStringList notices;
    QObject::connect(screen, &PlayerScreenController::resumeNoticeRequested,
        [&](const QString& text, const QString& action, int ms) { notices.append(text + u'|' + action + u'|' + QString::number(ms)); });
    EXPECT_EQ(engine().seeks, QList<Micros>{754s});

    // Playing alone is not enough: the notice waits until buffering has ended and a picture has a
    // width.
    Q_EMIT engine().playingChanged(true);
    world.settle();
    EXPECT_TRUE(notices.isEmpty()) << "still buffering";
    Q_EMIT engine().bufferingChanged(false);
    Q_EMIT engine().videoWidthChanged(1280);
    world.settle();
    ASSERT_EQ(notices, QStringList{u"Resumed at 12:34|Start over|5000"_qs});

    // Playback moves past the resume point and then stops and starts again, which must not bring
    // the notice back.
    Q_EMIT engine().positionChanged(760s);
    Q_EMIT engine().playingChanged(false);
    Q_EMIT engine().playingChanged(true);
    world.settle();
    EXPECT_EQ(notices.size(), 1) << "once per open";

    // Start over goes back to 0 and is not taken back by the resume guard.
    screen->startOver();
    world.settle();
    EXPECT_EQ(engine().seeks.last(), 0s);
}

TEST_F(PlayerScreenControllerTest, NoResumeNoticeWhenTheOpenFails)
{
    world.lists.progressTable->rows.push_back(movieProgress(600));
    auto* screen = world.open(testing::movie());
    int notices = 0;
    QObject::connect(screen, &PlayerScreenController::resumeNoticeRequested, [&] { ++notices; });
    // The error is set before the engine reports anything, so the signals below arrive at a page
    // that has already failed, although a stored position of 600 s would have been worth a notice.
    world.player->setError(u"Playback failed."_qs);
    Q_EMIT engine().playingChanged(true);
    Q_EMIT engine().bufferingChanged(false);
    world.settle();
    EXPECT_EQ(notices, 0);
}

TEST_F(PlayerScreenControllerTest, BackTwiceLeavesOnceAndClosingDropsALateSource)
{
    auto* screen = world.open(testing::movie());
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(world.navigation->depth(), 2);
    // Both calls come before any event is processed, like a quick double press. One pause and a
    // depth of 1 show that the second call was ignored; otherwise it could take the home page away
    // too.
    screen->exit();
    screen->exit();
    world.settle();
    EXPECT_EQ(engine().pauses, QList<bool>{true});
    EXPECT_EQ(world.navigation->depth(), 1);
    EXPECT_EQ(engine().disposals, 1) << "closing the page lets the engine go";

    // Closed while the stream is still being resolved: the late answer opens nothing.
    world.advance(1s);
    // Set before opening, so that the request for "m2" waits on it and the page is still without
    // an address when it closes.
    world.sources->hold = std::make_shared<Completion>();
    screen = world.open(testing::movie(u"m2"_qs));
    ASSERT_NE(screen, nullptr);
    // Counted on the new page's engine. The world keeps that engine after the page is gone, so the
    // same one can be read again below.
    const int opensBefore = static_cast<int>(engine().opens.size());
    world.navigation->popRouteIfPossible();
    world.sources->hold->complete();
    world.settle();
    EXPECT_EQ(engine().opens.size(), opensBefore);
}

TEST_F(PlayerScreenControllerTest, RelativeSeeksAddUpWithinOneAndAHalfSeconds)
{
    auto* screen = world.open(testing::movie());
    world.play(7200s, 100s);
    engine().seeks.clear();
    // No position is reported between the presses, so the engine still stands at 100 s. The
    // targets 115, 130, 145 and 160 can come only from adding to the last target.
    for (int press = 0; press < 4; ++press) {
        screen->seekForward();
        world.advance(500ms);
        // The offset shown and logged is that of a single press, not the sum of the run.
        EXPECT_EQ(screen->lastSeekOffsetSeconds(), 15);
    }
    EXPECT_EQ(seeks(), (QList<Micros>{115s, 130s, 145s, 160s}));
    EXPECT_EQ(state().seekFeedbackCount, 4);
    const auto events = world.parts.analytics->events;
    int seekEvents = 0;
    for (const auto& event : events) {
        if (event.name != u"player_seek"_qs) continue;
        ++seekEvents;
        EXPECT_EQ(event.parameters.value(u"content_type"_qs).toString(), u"movie"_qs);
        EXPECT_EQ(event.parameters.value(u"offset_sec"_qs).toLongLong(), 15);
    }
    EXPECT_EQ(seekEvents, 4);

    // Two seconds later the current position is the base again.
    Q_EMIT engine().positionChanged(161s);
    world.advance(2s);
    screen->seekBackward();
    world.settle();
    EXPECT_EQ(seeks().last(), 146s);
    EXPECT_EQ(screen->lastSeekOffsetSeconds(), -15);

    // Past the end lands on the length, before the start on 0.
    world.advance(2s);
    // 7195 + 15 = 7210 is cut to 7200, and below 4 - 15 = -11 is cut to 0. The 2 s before each
    // press end the adding up, so the position just emitted counts.
    Q_EMIT engine().positionChanged(7195s);
    screen->seekForward();
    world.settle();
    EXPECT_EQ(seeks().last(), 7200s);
    world.advance(2s);
    Q_EMIT engine().positionChanged(4s);
    screen->seekBackward();
    world.settle();
    EXPECT_EQ(seeks().last(), 0s);

    // No length reported: no upper limit.
    world.advance(2s);
    // A length of 0 means unknown. Used as a limit it would send every seek to 0 instead of 50 +
    // 15 = 65.
    Q_EMIT engine().durationChanged(0s);
    Q_EMIT engine().positionChanged(50s);
    screen->seekForward();
    world.settle();
    EXPECT_EQ(seeks().last(), 65s);
}

TEST_F(PlayerScreenControllerTest, LiveChannelsDoNotSeekAndDoubleTapsPickTheirHalf)
{
    auto* screen = world.open(testing::channelList(3, 0));
    // A live channel reports no length, but that is not what stops the seek, since a movie without
    // a length does seek. Neither the feedback count nor the analytics may move either.
    world.play(0s, 30s);
    engine().seeks.clear();
    screen->seekForward();
    screen->doubleTapAt(10, 1280);
    world.settle();
    EXPECT_TRUE(engine().seeks.isEmpty());
    EXPECT_TRUE(testing::eventsNamed(*world.parts.analytics, u"player_seek"_qs).isEmpty());
    EXPECT_EQ(state().seekFeedbackCount, 0);
    world.navigation->popRouteIfPossible();
    world.advance(1s);

    screen = world.open(testing::movie());
    world.play(3600s, 600s);
    screen->doubleTapAt(640, 1280);
    // Ends the adding up. The reported position is still 600 s, so the next tap gives 585; without
    // the pause it would start from 615 and give 600.
    world.advance(2s);
    EXPECT_EQ(engine().seeks.last(), 615s) << "the exact middle seeks forward";
    screen->doubleTapAt(639.9, 1280);
    world.settle();
    EXPECT_EQ(engine().seeks.last(), 585s);
}

TEST_F(PlayerScreenControllerTest, RetryRestartsAtThePositionOrOpensTheItemAgain)
{
    auto* screen = world.open(testing::movie());
    world.play(3600s, 1500s);
    world.player->setError(u"Playback failed."_qs);
    // Taken after the open, so an unchanged number later means that the address already known was
    // used again.
    const int requests = static_cast<int>(world.sources->requests.size());
    engine().seeks.clear();
    screen->retry();
    world.settle();
    EXPECT_EQ(world.sources->requests.size(), requests) << "the open item restarts without a new source";
    // The engine opens the same item a second time and then seeks to 1500 s, the position it had
    // when the error came.
    EXPECT_EQ(engine().opens.size(), 2);
    EXPECT_EQ(engine().seeks, QList<Micros>{1500s});
    EXPECT_TRUE(state().errorMessage.isEmpty());
    world.navigation->popRouteIfPossible();
    world.advance(1s);

    // The source failed: nothing is open, so the item is opened anew.
    world.sources->fail = true;
    screen = world.open(testing::movie(u"m9"_qs));
    EXPECT_EQ(state().errorMessage, u"No playable address was found for this item."_qs);
    world.sources->fail = false;
    const int before = static_cast<int>(world.sources->requests.size());
    screen->retry();
    world.settle();
    EXPECT_EQ(world.sources->requests.size(), before + 1);
    EXPECT_EQ(world.sources->requests.last().streamId, u"m9"_qs);
}

TEST_F(PlayerScreenControllerTest, ALiveChannelThatDoesNotMoveAfterResumingReloadsAtTheLiveEdge)
{
    auto* screen = world.open(testing::channelList(2, 0));
    world.play(0s, 40s);
    // The controller only asks the engine to pause. The fake does not answer by itself here, so
    // the test emits the matching playing signal after each toggle.
    screen->togglePlayPause();
    Q_EMIT engine().playingChanged(false);
    world.settle();
    EXPECT_TRUE(world.player->isPausedByUser());
    screen->togglePlayPause();
    Q_EMIT engine().playingChanged(true);
    world.settle();
    EXPECT_EQ(engine().pauses, (QList<bool>{true, false}));

    // It moves: nothing happens.
    Q_EMIT engine().positionChanged(41s);
    world.advance(5s);
    EXPECT_EQ(engine().opens.size(), 1);

    // Paused and resumed again, it stays where it was.
    screen->togglePlayPause();
    Q_EMIT engine().playingChanged(false);
    screen->togglePlayPause();
    Q_EMIT engine().playingChanged(true);
    // No position arrives during these 5 s, so the channel counts as stuck and its address is
    // opened a second time.
    world.advance(5s);
    EXPECT_EQ(engine().opens.size(), 2);
    EXPECT_EQ(engine().openedUrls().last(), u"http://panel.example/1000"_qs);
    EXPECT_TRUE(engine().seeks.isEmpty()) << "a live channel opens at its edge";
}

TEST_F(PlayerScreenControllerTest, TheUpNextCardLeadsIntoTheNextEpisode)
{
    auto* screen = world.open(testing::series(3));
    world.play(1200s, 10s);
    EXPECT_EQ(screen->upNextStage(), u"hidden"_qs);
    // With 1200 s in all, 1140 leaves 60 s and shows the compact card; 1193 leaves 7 s, and the
    // countdown shows just that number.
    Q_EMIT engine().positionChanged(1140s);
    world.settle();
    EXPECT_EQ(screen->upNextStage(), u"compact"_qs);
    EXPECT_EQ(screen->nextEpisodeLabel(), u"S1E2 · Chapter 2"_qs);
    Q_EMIT engine().positionChanged(1193s);
    world.settle();
    EXPECT_EQ(screen->upNextStage(), u"countdown"_qs);
    EXPECT_EQ(screen->upNextSeconds(), 7);

    screen->dismissUpNext();
    Q_EMIT engine().positionChanged(1195s);
    world.settle();
    EXPECT_EQ(screen->upNextStage(), u"hidden"_qs) << "dismissed";
    // A seek back more than a minute before the end offers it again.
    Q_EMIT engine().positionChanged(1000s);
    Q_EMIT engine().positionChanged(1150s);
    world.settle();
    EXPECT_EQ(screen->upNextStage(), u"compact"_qs);

    screen->dismissUpNext();
    // The long episode has had its countdown while playing, so its end moves on at once, unlike
    // the short one in the next test.
    Q_EMIT engine().completedChanged(true);
    world.settle();
    EXPECT_EQ(screen->currentIndex(), 1) << "the end starts the next episode even when dismissed";
    EXPECT_EQ(world.requestedIds(), (QStringList{u"e11"_qs, u"e12"_qs}));
    EXPECT_EQ(screen->upNextStage(), u"hidden"_qs);
}

TEST_F(PlayerScreenControllerTest, AShortEpisodeCountsDownTenSecondsAtItsEnd)
{
    // With only 200 s the card would cover much of the episode, so the offer waits for the end and
    // then counts by the clock, not by the position.
    auto* screen = world.open(testing::series(2, 0, 200));
    world.play(200s, 5s);
    Q_EMIT engine().positionChanged(195s);
    world.settle();
    EXPECT_EQ(screen->upNextStage(), u"hidden"_qs) << "no card while it plays";
    Q_EMIT engine().completedChanged(true);
    world.settle();
    EXPECT_EQ(screen->upNextStage(), u"countdown"_qs);
    EXPECT_EQ(screen->upNextSeconds(), 10);
    world.advance(3s);
    EXPECT_EQ(screen->upNextSeconds(), 7);
    world.advance(6s);
    EXPECT_EQ(screen->upNextSeconds(), 1);
    // With 1 s left nothing has been requested yet; the next second starts the episode.
    EXPECT_EQ(world.requestedIds().size(), 1);
    world.advance(1s);
    EXPECT_EQ(world.requestedIds(), (QStringList{u"e11"_qs, u"e12"_qs}));
    EXPECT_EQ(screen->upNextStage(), u"hidden"_qs);

    // Dismissed before its end: the last episode is never offered anyway;
    // going back to the first, a dismissal holds through the end.
    screen->playPreviousItem();
    world.settle();
    world.play(200s, 1s);
    Q_EMIT engine().completedChanged(true);
    world.settle();
    ASSERT_EQ(screen->upNextStage(), u"countdown"_qs);
    screen->dismissUpNext();
    // Longer than the whole 10 s count, so a countdown still running unseen would have moved on by
    // now.
    world.advance(11s);
    EXPECT_EQ(screen->currentIndex(), 0);
    EXPECT_EQ(world.requestedIds().size(), 3);
}

TEST_F(PlayerScreenControllerTest, NoOfferWithAutoPlayOffOrOnTheLastEpisode)
{
    runTask(world.settings->setAutoPlayNext(false));
    auto* screen = world.open(testing::series(2));
    // 5 s before the end of a long episode the countdown would show, if the setting allowed an
    // offer.
    world.play(1200s, 1195s);
    EXPECT_EQ(screen->upNextStage(), u"hidden"_qs);
    Q_EMIT engine().completedChanged(true);
    world.settle();
    EXPECT_EQ(screen->currentIndex(), 0);
    world.navigation->popRouteIfPossible();
    world.advance(1s);

    runTask(world.settings->setAutoPlayNext(true));
    // Index 1 of 2 is the last episode, so there is nothing to offer even with the setting on.
    screen = world.open(testing::series(2, 1));
    world.play(1200s, 1195s);
    EXPECT_EQ(screen->upNextStage(), u"hidden"_qs);
    Q_EMIT engine().completedChanged(true);
    world.settle();
    EXPECT_EQ(world.requestedIds().last(), u"e12"_qs);
    EXPECT_EQ(screen->currentIndex(), 1) << "no wrap-around";
}

TEST_F(PlayerScreenControllerTest, LastChannelSwitchesBetweenTheTwoNewestChannels)
{
    auto* screen = world.open(testing::channelList(12, 5));
    // Only one channel has been opened so far, so there is none to go back to.
    EXPECT_FALSE(screen->lastChannelAvailable());
    runTask(screen->playItemAt(9));
    EXPECT_TRUE(screen->lastChannelAvailable());
    // Going back swaps the two newest channels: from 9 to 5, then from 5 to 9. runTask() finishes
    // each switch before the next begins, so their order is fixed.
    runTask(screen->lastChannel());
    EXPECT_EQ(screen->currentIndex(), 5);
    runTask(screen->lastChannel());
    EXPECT_EQ(screen->currentIndex(), 9);
    EXPECT_EQ(world.requestedIds(), (QStringList{u"1005"_qs, u"1009"_qs, u"1005"_qs, u"1009"_qs}));

    // Previous at index 3 opens 2; at 0 it does nothing; next stops at the end.
    runTask(screen->playItemAt(3));
    EXPECT_TRUE(screen->hasPreviousItem());
    runTask(screen->previousItem());
    EXPECT_EQ(screen->currentIndex(), 2);
    runTask(screen->playItemAt(0));
    EXPECT_FALSE(screen->hasPreviousItem());
    runTask(screen->previousItem());
    EXPECT_EQ(screen->currentIndex(), 0);
    runTask(screen->playItemAt(11));
    EXPECT_FALSE(screen->hasNext());
    const int requests = static_cast<int>(world.sources->requests.size());
    runTask(screen->nextItem());
    // The index alone could not tell an ignored call from the last channel being opened again; the
    // unchanged number of requests does.
    EXPECT_EQ(world.sources->requests.size(), requests);
    world.navigation->popRouteIfPossible();
    world.advance(1s);

    // Never for a movie.
    screen = world.open(testing::movie());
    EXPECT_FALSE(screen->hasPreviousItem());
    EXPECT_FALSE(screen->hasNext());
    EXPECT_FALSE(screen->lastChannelAvailable());
}

TEST_F(PlayerScreenControllerTest, TheSeekBarPreviewsWhileDraggedAndSeeksOnRelease)
{
    auto* screen = world.open(testing::movie());
    world.play(3909s, 309s);
    // 3909 = 3600 + 5 * 60 + 9 shows hours, while 309 s has none and keeps two digits for the
    // minutes.
    EXPECT_EQ(screen->durationText(), u"1:05:09"_qs);
    EXPECT_EQ(screen->shownTimeText(), u"05:09"_qs);
    engine().seeks.clear();
    screen->commitSeekDrag();
    world.settle();
    EXPECT_EQ(engine().seeks, QList<Micros>{309s}) << "let go without dragging";

    // The bar passes fractions of a second; 1800.4 is shown, and later sought, as 1800. While
    // dragging, the preview replaces the playing position in the shown time.
    screen->previewSeek(1800.4);
    EXPECT_EQ(screen->shownSeconds(), 1800);
    EXPECT_EQ(screen->shownTimeText(), u"30:00"_qs);
    screen->commitSeekDrag();
    world.settle();
    EXPECT_EQ(engine().seeks.last(), 1800s);
    EXPECT_EQ(state().seekPreview, std::nullopt);

    // No length: the bar does not react.
    Q_EMIT engine().durationChanged(0s);
    world.settle();
    screen->previewSeek(20);
    screen->commitSeekDrag();
    world.settle();
    EXPECT_EQ(state().seekPreview, std::nullopt);
    // The two are 309 and 1800: neither the preview nor the release without a length has reached
    // the engine.
    EXPECT_EQ(engine().seeks.size(), 2);
}

TEST_F(PlayerScreenControllerTest, VolumeKeysClampAndMuteRemembersTheLevel)
{
    auto* screen = world.open(testing::movie());
    screen->changeVolume(5);
    EXPECT_EQ(screen->volume(), 100);
    EXPECT_EQ(engine().volumes.last(), 100.0) << "the same value still reaches the engine";
    // Fractions round to whole steps, 69.6 to 70, and that is the level the mute button has to
    // bring back.
    screen->setVolume(69.6);
    EXPECT_EQ(screen->volume(), 70);
    screen->toggleMute();
    EXPECT_EQ(screen->volume(), 0);
    screen->toggleMute();
    EXPECT_EQ(screen->volume(), 70);
    screen->changeVolume(-5);
    EXPECT_EQ(screen->volume(), 65);

    // Dragged to 0, the button brings back the last level it muted.
    screen->setVolume(-20);
    EXPECT_EQ(screen->volume(), 0);
    screen->toggleMute();
    EXPECT_EQ(screen->volume(), 70);
    world.navigation->popRouteIfPossible();
    world.advance(1s);

    // Nothing muted before: 100.
    screen = world.open(testing::movie());
    screen->setVolume(0);
    screen->toggleMute();
    EXPECT_EQ(screen->volume(), 100);
}

TEST_F(PlayerScreenControllerTest, FullScreenFollowsTheWindowAndHidesThePointer)
{
    auto* screen = world.open(testing::movie());
    screen->showPointer();
    EXPECT_TRUE(state().pointerVisible);
    screen->toggleFullscreen();
    world.settle();
    EXPECT_EQ(world.windowManager->requests, QList<bool>{true});
    EXPECT_TRUE(screen->fullscreen());
    // 2.9 s and then 3.1 s in all bracket the 3 s after which the pointer hides in full screen.
    world.advance(2900ms);
    EXPECT_TRUE(state().pointerVisible);
    world.advance(200ms);
    EXPECT_FALSE(state().pointerVisible);
    // Showing the pointer again starts a new count of 3 s.
    screen->showPointer();
    EXPECT_TRUE(state().pointerVisible);
    world.advance(3s);
    EXPECT_FALSE(state().pointerVisible);

    // Escape leaves full screen first, then leaves the page.
    screen->escape();
    world.settle();
    EXPECT_FALSE(screen->fullscreen());
    EXPECT_TRUE(state().pointerVisible);
    // Well past the 3 s: outside full screen the pointer is not hidden.
    world.advance(5s);
    EXPECT_TRUE(state().pointerVisible);
    EXPECT_EQ(world.navigation->depth(), 2);
    screen->escape();
    world.settle();
    EXPECT_EQ(world.navigation->depth(), 1);
}

TEST_F(PlayerScreenControllerTest, PinnedControlsStayUntilTheMenuClosesEvenWhenItFails)
{
    auto* screen = world.open(testing::movie());
    world.play(3600s, 10s);
    // Stands for an open menu: the pinned task waits until the test completes it, so the menu can
    // stay open for as long as the test likes.
    auto closeMenu = std::make_shared<Completion>();
    auto menu = screen->withControlsPinned([closeMenu]() -> QCoro::Task<> {
        auto waiting = Completion::waitFor(closeMenu);
        co_await waiting;
    });
    // Three times the 10 s after which the controls would otherwise hide.
    world.advance(30s);
    EXPECT_TRUE(state().controlsVisible);
    closeMenu->complete();
    // Waits for the task to finish, so the controls are unpinned before the next count is
    // measured.
    runTask(std::move(menu));
    world.advance(9s);
    EXPECT_TRUE(state().controlsVisible);
    world.advance(1s);
    EXPECT_FALSE(state().controlsVisible) << "the 10 s count starts again when the menu closes";

    // The controls have just hidden, so this shows them again before the failing menu is tried.
    screen->toggleControls();
    EXPECT_TRUE(state().controlsVisible);
    EXPECT_THROW(runTask(screen->withControlsPinned([]() -> QCoro::Task<> {
        throw AppError(u"menu failed"_qs);
        // Never reached, but it makes the lambda a coroutine. The exception then travels in the
        // task to whoever awaits it, instead of leaving the call at once.
        co_return;
    })),
        AppError);
    world.advance(10s);
    EXPECT_FALSE(state().controlsVisible) << "unpinned after the failure";
}

TEST_F(PlayerScreenControllerTest, HandsOverTheCurrentEpisode)
{
    auto* screen = world.open(testing::series(2, 1));
    world.play(1200s, 90s);
    // Built from the second episode, "e12", yet under the title of the series and not "Chapter 2".
    // The position is the last one reported, 90 s.
    const std::optional<RemotePlayPayload> payload = screen->buildHandOverPayload();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->accountId, u"acc-1"_qs);
    EXPECT_EQ(payload->streamId, u"e12"_qs);
    EXPECT_EQ(payload->seriesId, std::optional<QString>(u"77"_qs));
    EXPECT_EQ(payload->title, u"Harbour Lights"_qs);
    EXPECT_EQ(payload->startPosition, std::optional<std::chrono::milliseconds>(90s));
    EXPECT_EQ(payload->wasPlaying, std::optional<bool>(true));
}

} // namespace
} // namespace tavelin

namespace tavelin {
namespace {

TEST_F(PlayerScreenControllerTest, ThePagesPictureInPictureFollowsThePlatformAndEndsWithThePage)
{
    // Stands in place before the page opens, so that it records whatever the page asks of the
    // platform.
    testing::FakeNativeSide native(world.native, kPictureInPictureChannel);
    auto* screen = world.open(testing::movie());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->pictureInPicture(), nullptr);
    int changes = 0;
    QObject::connect(screen, &PlayerScreenController::pictureInPictureChanged, [&] { ++changes; });
    screen->togglePictureInPicture();
    testing::deliver();
    EXPECT_FALSE(screen->pictureInPictureActive());
    EXPECT_TRUE(native.calls.isEmpty()) << "where the platform has none, nothing is asked";

    // The state comes from the platform's report, not from the button, and one report gives one
    // change signal.
    world.pictureInPicture->report({.supported = true, .active = true});
    EXPECT_TRUE(screen->pictureInPictureActive());
    EXPECT_EQ(changes, 1);
    screen->togglePictureInPicture();
    testing::deliver();
    EXPECT_EQ(native.methods(), QStringList{u"exit"_qs}) << "while it shows, the button leaves it";

    // No report has answered the first "exit", so the page closes while the state still reads
    // active.
    world.navigation->popRouteIfPossible();
    world.settle();
    testing::deliver();
    EXPECT_EQ(native.methods(), (QStringList{u"exit"_qs, u"exit"_qs, u"configure"_qs})) << "the closing page leaves and resets it";
    // The last call turns the feature off for the platform, so it does not stay enabled once the
    // player page is gone.
    EXPECT_EQ(native.calls.last().arguments.toMap().value(u"enabled"_qs), QVariant(false));
}

} // namespace
} // namespace tavelin

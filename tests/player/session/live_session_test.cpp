/*
 * Checks how a start is judged and how a playing stream is watched, on a fake engine and a clock
 * moved by hand. The tests emit the engine's signals themselves and call advance(), so limits are
 * pinned to the millisecond without real waiting. After an open the start is unconfirmed until a
 * picture arrives or the six-second check accepts moving audio; a failed check moves on to the
 * next rung of the ladder. Once confirmed, an ended stream, long buffering or a position that
 * stands still leads to reconnects with growing waits. Signals must be sent before the time that
 * is meant to judge them passes.
 */
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/player/session/start_check.h"
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

// The second value of a result is true in the failing cases without a video track, except where
// hardware decoding is set to off. Trying again without hardware decoding could not help such a
// start, and the ladder passes that rung over.
TEST(StartCheckTest, APictureOrMovingAudioConfirmsABufferingStartWaitsOnce)
{
    struct Case {
        const char* label;
        StartProbe probe;
        StartCheckResult expected;
    };
    // Both tracks are present before the change runs, so a radio case has to take the video track
    // away itself.
    const auto probe = [](auto change) {
        StartProbe p;
        p.hasVideoTrack = true;
        p.hasAudioTrack = true;
        change(p);
        return p;
    };
    // A picture wins even while buffering. Audio alone needs two position advances and no video
    // track: five advances beside a video track still fail. Buffering earns one extension, and
    // with extended already set it fails.
    const std::vector<Case> cases = {
        {"a decoded picture at the video output", probe([](StartProbe& p) { p.outputWidth = 1280; p.buffering = true; }), {StartVerdict::picture, false}},
        {"radio that plays and moves", probe([](StartProbe& p) { p.hasVideoTrack = false; p.playing = true; p.positionAdvances = 2; }),
            {StartVerdict::audioOnly, false}},
        {"radio that moved only once", probe([](StartProbe& p) { p.hasVideoTrack = false; p.playing = true; p.positionAdvances = 1; }),
            {StartVerdict::failed, true}},
        {"audio that moves beside a video track that shows nothing", probe([](StartProbe& p) { p.playing = true; p.positionAdvances = 5; }),
            {StartVerdict::failed, false}},
        {"black, not buffering", probe([](StartProbe& p) { p.playing = true; }), {StartVerdict::failed, false}},
        {"still buffering", probe([](StartProbe& p) { p.buffering = true; }), {StartVerdict::extend, false}},
        {"still buffering after the extension", probe([](StartProbe& p) { p.buffering = true; p.extended = true; }), {StartVerdict::failed, false}},
        {"nothing at all", probe([](StartProbe& p) { p.hasVideoTrack = false; p.hasAudioTrack = false; }), {StartVerdict::failed, true}},
        {"nothing, hardware decoding already off",
            probe([](StartProbe& p) { p.hasVideoTrack = false; p.hardwareDecoding = false; }), {StartVerdict::failed, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(judgeStart(c.probe), c.expected) << c.label;
}

// The id is used in the address and as the stream id; the default 1 comes back as live:1 in the
// saved rows.
PlayerOpenRequest request(StreamType type, const QString& id = u"1"_qs)
{
    PlayerOpenRequest open;
    open.primaryUrl = u"http://panel.example/live/user/secret/"_qs + id + u".ts"_qs;
    open.preferredLanguage = u"en"_qs;
    open.streamId = id;
    open.streamType = type;
    return open;
}

TrackLists withVideo()
{
    TrackLists tracks = TrackLists::initial();
    tracks.video.append(MediaTrack{u"1"_qs, std::nullopt, std::nullopt});
    tracks.audio.append(MediaTrack{u"1"_qs, std::nullopt, u"eng"_qs});
    return tracks;
}

// The leading colons pick GoogleTest's namespace; plain testing means the project's own one inside
// tavelin.
class LiveSessionTest : public ::testing::Test, protected testing::FakeEngineSession {
protected:
    // The channel shows its picture; the start is confirmed.
    void pictureArrives() { Q_EMIT engine->videoWidthChanged(320); }
    // Returns with the start still unconfirmed: the caller sends a picture or lets the check run.
    void open(StreamType type = StreamType::live) { runTask(player().open(request(type))); }
};

TEST_F(LiveSessionTest, AStreamThatStaysBlackMovesAlongTheLadderEverySixSeconds)
{
    // Every attempt delivers a video track but never a picture, and does not buffer.
    engine->afterOpen = [this] {
        // Sent from the open hook, so every attempt has its video track before its check and not
        // just the first.
        Q_EMIT engine->tracksChanged(withVideo());
        Q_EMIT engine->bufferingChanged(false);
    };
    open(StreamType::movie);
    // At 5999 ms nothing may have moved; the next millisecond reaches the check, and 200 ms more
    // cover the step to the next open. After the fourth attempt no rung is left, so no fifth open
    // is expected.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        advance(5999ms);
        EXPECT_EQ(engine->opens.size(), attempt);
        advance(1ms);
        advance(200ms);
        if (attempt < 4) {
            ASSERT_EQ(engine->opens.size(), attempt + 1) << attempt;
        }
    }
    // A video track was listed, so each address is tried without hardware
    // decoding too, and with both user agents.
    EXPECT_EQ(engine->hwdecPerAttempt(), (QStringList{u"auto"_qs, u"no"_qs, u"auto"_qs, u"no"_qs}));
    EXPECT_EQ(state().errorMessage, parts.translator->t(u"player_error_transient_network"_qs));
    // One value in the list means one event: the three rungs that failed earlier are not reported.
    EXPECT_EQ(parameterOf(u"watch_error"_qs, u"reason"_qs), QVariantList{u"transient_network"_qs});
    EXPECT_FALSE(player().isAwaitingStart());
}

TEST_F(LiveSessionTest, ABufferingStartGetsTwelveSecondsAndANoVideoAttemptSkipsTheSoftwareRung)
{
    // No signal follows the open, so the attempt counts as buffering and has no tracks.
    open(StreamType::movie);
    advance(6s);
    EXPECT_EQ(engine->opens.size(), 1) << "still buffering: six more seconds";
    advance(5999ms);
    EXPECT_EQ(engine->opens.size(), 1);
    advance(1ms);
    advance(200ms);
    // No video track at all: the rung without hardware decoding is passed
    // over, the second user agent comes next.
    ASSERT_EQ(engine->opens.size(), 2);
    EXPECT_EQ(player().ladder(), (OpenCandidate{0, 1, true}));
    // Covers the check and its one extension in a single step. With both software rungs passed
    // over, the ladder ends after two opens instead of four.
    advance(12s);
    advance(200ms);
    EXPECT_EQ(engine->opens.size(), 2);
    EXPECT_EQ(state().errorMessage, parts.translator->t(u"player_error_transient_network"_qs));
}

TEST_F(LiveSessionTest, RadioThatPlaysAndMovesIsConfirmedAsAudioOnly)
{
    TrackLists radio = TrackLists::initial();
    radio.audio.append(MediaTrack{u"1"_qs, std::nullopt, std::nullopt});
    open();
    Q_EMIT engine->tracksChanged(radio);
    Q_EMIT engine->playingChanged(true);
    Q_EMIT engine->bufferingChanged(false);
    // Three rising positions make the two advances the check asks for.
    for (const int ms : {100, 600, 1100}) Q_EMIT engine->positionChanged(Micros(ms * 1000));
    // Moving audio is accepted only when the check runs, whereas a picture confirms at once.
    advance(6s);
    EXPECT_TRUE(state().audioOnly);
    EXPECT_FALSE(player().isAwaitingStart());
    EXPECT_TRUE(state().errorMessage.isEmpty());
    EXPECT_EQ(parameterOf(u"playback_start_latency"_qs, u"success"_qs), QVariantList{true});
    // A picture that comes later ends the audio-only look.
    pictureArrives();
    EXPECT_FALSE(state().audioOnly);
}

TEST_F(LiveSessionTest, DropsReconnectAfterOneTwoFourEightAndEightSecondsThenTheStreamIsLost)
{
    open();
    pictureArrives();
    // Each round confirms its reconnect, but no time passes before the next drop, so the count is
    // not reset and the waits grow.
    for (const auto wait : {1s, 2s, 4s, 8s, 8s}) {
        const qsizetype opened = engine->opens.size();
        Q_EMIT engine->completedChanged(true);
        EXPECT_TRUE(state().reconnecting);
        advance(wait - 1ms);
        EXPECT_EQ(engine->opens.size(), opened) << wait.count();
        // A second trigger while the wait runs changes nothing.
        Q_EMIT engine->completedChanged(true);
        advance(1ms);
        ASSERT_EQ(engine->opens.size(), opened + 1) << wait.count();
        EXPECT_TRUE(player().isAwaitingStart());
        EXPECT_TRUE(state().reconnecting);
        pictureArrives();
        EXPECT_FALSE(state().reconnecting);
    }
    EXPECT_EQ(player().reconnectAttempts(), 5);
    // The same rung of the ladder serves every reconnect.
    EXPECT_EQ(engine->hwdecPerAttempt(), QStringList(6, u"auto"_qs));

    // The sixth drop finds five reconnects used up: the error comes at once, without another wait.
    // The open count stays at 6, the first open and five reconnects.
    Q_EMIT engine->completedChanged(true);
    EXPECT_EQ(state().errorMessage, parts.translator->t(u"player_error_stream_lost"_qs));
    EXPECT_FALSE(state().reconnecting);
    advance(60s);
    EXPECT_EQ(engine->opens.size(), 6);
    ASSERT_EQ(eventsNamed(u"watch_error"_qs).size(), 1);
    EXPECT_EQ(eventsNamed(u"watch_error"_qs).first().parameters.value(u"reason"_qs), u"stream_lost"_qs);
    // Reconnects report no start latency of their own.
    EXPECT_EQ(eventsNamed(u"playback_start_latency"_qs).size(), 1);
}

TEST_F(LiveSessionTest, AStartThatHoldsThirtySecondsResetsTheCount)
{
    open();
    pictureArrives();
    for (const auto wait : {1s, 2s}) {
        Q_EMIT engine->completedChanged(true);
        advance(wait);
        pictureArrives();
    }
    EXPECT_EQ(player().reconnectAttempts(), 2);
    // The thirty seconds run from the last confirmed picture, and reaching them sets the count
    // from 2 straight to 0.
    advance(29999ms);
    EXPECT_EQ(player().reconnectAttempts(), 2);
    advance(1ms);
    EXPECT_EQ(player().reconnectAttempts(), 0);
    const qsizetype opened = engine->opens.size();
    Q_EMIT engine->completedChanged(true);
    advance(1s);
    EXPECT_EQ(engine->opens.size(), opened + 1) << "the count starts again at a wait of one second";

    // A drop before the thirty seconds are over keeps counting.
    pictureArrives();
    // Twenty seconds are too few for a reset, so the count stays at 1 and the next wait is two
    // seconds.
    advance(20s);
    Q_EMIT engine->completedChanged(true);
    advance(1999ms);
    EXPECT_EQ(engine->opens.size(), opened + 1);
    advance(1ms);
    EXPECT_EQ(engine->opens.size(), opened + 2);
}

TEST_F(LiveSessionTest, ABufferingThatLastsFifteenSecondsWhilePlayingReconnects)
{
    open();
    pictureArrives();
    Q_EMIT engine->playingChanged(true);
    Q_EMIT engine->bufferingChanged(false);
    // Positions move on with the time, so only the buffering counts here.
    std::int64_t position = 0;
    const auto play = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            position += 1'000'000;
            Q_EMIT engine->positionChanged(Micros(position));
            advance(1s);
        }
    };
    Q_EMIT engine->bufferingChanged(true);
    play(14);
    Q_EMIT engine->bufferingChanged(false);
    // Runs far past the limit (14 s and 20 s together) to show that the end of buffering cancels
    // the count and does not merely pause it.
    play(20);
    EXPECT_FALSE(state().reconnecting) << "a buffering that ended in time";

    // Paused while buffering: not a stalled stream.
    Q_EMIT engine->playingChanged(false);
    Q_EMIT engine->bufferingChanged(true);
    advance(16s);
    EXPECT_FALSE(state().reconnecting);

    Q_EMIT engine->playingChanged(true);
    // Buffering is ended and begun again so that a fresh fifteen seconds start while playing.
    Q_EMIT engine->bufferingChanged(false);
    Q_EMIT engine->bufferingChanged(true);
    advance(14999ms);
    EXPECT_FALSE(state().reconnecting);
    advance(1ms);
    EXPECT_TRUE(state().reconnecting);
    advance(1s);
    EXPECT_EQ(engine->opens.size(), 2);
}

TEST_F(LiveSessionTest, APositionThatStopsWhilePlayingReconnectsAtTheFifteenthEqualSample)
{
    open();
    pictureArrives();
    Q_EMIT engine->playingChanged(true);
    Q_EMIT engine->bufferingChanged(false);
    Q_EMIT engine->positionChanged(Micros(4'000'000));
    advance(15s);
    EXPECT_FALSE(state().reconnecting) << "the first sample and fourteen equal ones";
    // A move in between starts the count again.
    Q_EMIT engine->positionChanged(Micros(4'500'000));
    advance(15s);
    EXPECT_FALSE(state().reconnecting);
    // After the move, one sample takes the new value and fourteen repeat it within 15 s; this
    // second brings the fifteenth repeat.
    advance(1s);
    EXPECT_TRUE(state().reconnecting);
}

TEST_F(LiveSessionTest, APausedChannelFallsBehindBySecondsAndCatchesUpWhenItJumpsToLive)
{
    open();
    pictureArrives();
    // playingChanged(true) has not been sent yet, so the channel counts as paused from here.
    Q_EMIT engine->positionChanged(Micros(10'000'000));
    // The first sample becomes the reference for the live edge, so the lag starts at zero whatever
    // the position is.
    advance(1s);
    EXPECT_EQ(state().liveLag, Micros(0));
    // Paused: the position stands while the time goes on, and no sample counts.
    advance(5s);
    EXPECT_EQ(state().liveLag, Micros(5'000'000));
    advance(10s);
    EXPECT_EQ(state().liveLag, Micros(15'000'000));
    EXPECT_FALSE(state().reconnecting);
    // Back near the live edge (10 s at the reference point plus 16 s since).
    Q_EMIT engine->playingChanged(true);
    Q_EMIT engine->positionChanged(Micros(25'400'000));
    advance(1s);
    EXPECT_EQ(state().liveLag, Micros(600'000)) << "still 0.6 s behind";
    // The edge is now at 10 + 17 = 27 s, exactly this position, so the lag is zero.
    Q_EMIT engine->positionChanged(Micros(27'000'000));
    advance(1s);
    EXPECT_EQ(state().liveLag, Micros(0));
}

TEST_F(LiveSessionTest, AnErrorOrCloseStopsReconnecting)
{
    open();
    pictureArrives();
    Q_EMIT engine->completedChanged(true);
    player().setError(u"gone"_qs, PlayerFailureCode::playbackFailed);
    advance(10s);
    EXPECT_EQ(engine->opens.size(), 1) << "the error ended the wait";
    // A drop reported after the error must not start a new wait either.
    Q_EMIT engine->completedChanged(true);
    advance(10s);
    EXPECT_EQ(engine->opens.size(), 1);

    open();
    pictureArrives();
    Q_EMIT engine->completedChanged(true);
    player().close();
    advance(10s);
    // The two opens are the ones the test made itself; close() ended the wait before it could add
    // a third.
    EXPECT_EQ(engine->opens.size(), 2);
}

TEST_F(LiveSessionTest, AChannelWritesOneContinueWatchingRowPerOpen)
{
    testing::UserListWorld world;
    parts.continueWatching = std::make_shared<ContinueWatchingController>(world.useCase<LoadContinueWatchingUseCase>(world.progress),
        world.useCase<SaveProgressUseCase>(world.progress), world.useCase<RemoveProgressUseCase>(world.progress), world.getSelectedAccount,
        world.logger, world.clock);
    open();
    EXPECT_TRUE(world.progressTable->calls.isEmpty()) << "nothing before the start is confirmed";
    pictureArrives();
    Q_EMIT engine->completedChanged(true);
    advance(1s);
    pictureArrives();
    settle();
    // Two starts were confirmed, the open and its reconnect, but there is one save, at position 0.
    EXPECT_EQ(world.progressTable->calls, QStringList{u"save live:1@0"_qs});
    ASSERT_EQ(world.progressTable->rows.size(), 1U);
    EXPECT_EQ(world.progressTable->rows.front().seriesId, std::nullopt);
    EXPECT_EQ(world.progressTable->rows.front().totalDuration, std::nullopt);

    open();
    pictureArrives();
    settle();
    EXPECT_EQ(world.progressTable->calls, (QStringList{u"save live:1@0"_qs, u"save live:1@0"_qs}));
    // Closed while world still exists: it is a local and goes before the fixture that holds the
    // player.
    player().close();
}

} // namespace
} // namespace tavelin

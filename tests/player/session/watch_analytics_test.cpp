/*
 * Counts watch time by advancing a test clock and emitting engine signals, then reads the
 * analytics events that result. Playing time is added in whole 5 s ticks, while stalls and start
 * latency are measured in milliseconds. A watch ends when the player closes, the media completes
 * or another item opens, and the totals still held are sent at that moment. The order of signals
 * matters, because buffering before the first picture belongs to the start.
 */
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

PlayerOpenRequest movie(const QString& id = u"7"_qs)
{
    PlayerOpenRequest open;
    open.primaryUrl = u"http://panel.example/movie/user/secret/"_qs + id + u".mp4"_qs;
    open.preferredLanguage = u"en"_qs;
    open.streamId = id;
    open.streamType = StreamType::movie;
    return open;
}

// Watching counted on the 5 s tick: the controller is made at a tick
// boundary, so every 5 s advanced is one tick.
class WatchAnalyticsTest : public ::testing::Test, protected testing::FakeEngineSession {
protected:
    // These signals together put the player in the state whose ticks count: a picture, playing,
    // and not buffering.
    void openAndPlay(PlayerOpenRequest request = movie())
    {
        runTask(player().open(std::move(request)));
        Q_EMIT engine->videoWidthChanged(320);
        Q_EMIT engine->playingChanged(true);
        Q_EMIT engine->bufferingChanged(false);
    }
    // toInt() also turns a numeric string such as the stream id 7 into a number; an absent
    // parameter would show up as 0.
    QList<int> intsOf(const QString& event, const QString& parameter) const
    {
        QList<int> values;
        for (const auto& found : eventsNamed(event)) values.append(found.parameters.value(parameter).toInt());
        return values;
    }
};

TEST_F(WatchAnalyticsTest, AMeaningfulWatchAfterThirtySecondsOfPlaying)
{
    // Creating the player first starts its tick 2 s before playback. The sixth tick at 30 s adds
    // the last 5 s, so 6 x 5 = 30 is reached although the item has been open for 28 s.
    player();
    advance(2s);
    openAndPlay();
    // Ticks at 5, 10 ... 25 s after construction and one partial second: 29 s.
    advance(27s);
    EXPECT_TRUE(eventsNamed(u"watch_meaningful"_qs).isEmpty());
    advance(1s);
    ASSERT_EQ(eventsNamed(u"watch_meaningful"_qs).size(), 1);
    const AnalyticsParams base = eventsNamed(u"watch_meaningful"_qs).first().parameters;
    EXPECT_EQ(base.value(u"content_type"_qs), u"movie"_qs);
    EXPECT_EQ(base.value(u"stream_id"_qs), u"7"_qs);
    EXPECT_FALSE(base.contains(u"series_id"_qs));
    advance(5min);
    EXPECT_EQ(eventsNamed(u"watch_meaningful"_qs).size(), 1);
}

TEST_F(WatchAnalyticsTest, HeartbeatsEveryMinuteAndTheRestAtTheEnd)
{
    PlayerOpenRequest episode = movie(u"e1"_qs);
    episode.streamType = StreamType::series;
    episode.seriesId = u"s9"_qs;
    openAndPlay(episode);
    // This is 2700.4 s, reported below as the whole 2700.
    Q_EMIT engine->durationChanged(Micros(2'700'400'000));
    // 26 ticks make 130 s: heartbeats of 60 go out at 60 s and 120 s, and close() sends the
    // remaining 10.
    advance(130s);
    player().close();
    EXPECT_EQ(intsOf(u"watch_heartbeat"_qs, u"elapsed_sec"_qs), (QList<int>{60, 60, 10}));
    ASSERT_EQ(eventsNamed(u"watch_complete"_qs).size(), 1);
    const AnalyticsParams complete = eventsNamed(u"watch_complete"_qs).first().parameters;
    EXPECT_EQ(complete.value(u"watched_sec"_qs).toInt(), 130);
    EXPECT_EQ(complete.value(u"duration_sec"_qs).toLongLong(), 2700);
    EXPECT_EQ(complete.value(u"series_id"_qs), u"s9"_qs);
    EXPECT_EQ(complete.value(u"content_type"_qs), u"series"_qs);
    EXPECT_TRUE(eventsNamed(u"player_rebuffer"_qs).isEmpty());
}

TEST_F(WatchAnalyticsTest, PausedOrBufferingTicksAddNothing)
{
    openAndPlay();
    advance(20s);
    Q_EMIT engine->playingChanged(false);
    advance(60s);
    Q_EMIT engine->playingChanged(true);
    Q_EMIT engine->bufferingChanged(true);
    advance(60s);
    Q_EMIT engine->bufferingChanged(false);
    advance(10s);
    // The end of the media finishes the watch; the next open finds nothing left.
    Q_EMIT engine->completedChanged(true);
    runTask(player().open(movie(u"8"_qs)));
    // The 20 s before the pause are 4 ticks and the 10 s at the end are 2, so 30 s are counted.
    // Had the 120 s in between counted, there would be two heartbeats of 60 as well.
    EXPECT_EQ(intsOf(u"watch_complete"_qs, u"watched_sec"_qs), QList<int>{30});
    EXPECT_EQ(intsOf(u"watch_heartbeat"_qs, u"elapsed_sec"_qs), QList<int>{30});
    EXPECT_EQ(intsOf(u"player_rebuffer"_qs, u"count"_qs), QList<int>{1});
}

TEST_F(WatchAnalyticsTest, StallsAfterTheStartAreCountedWithTheirTime)
{
    runTask(player().open(movie()));
    // Buffering while starting is the start, not a stall.
    Q_EMIT engine->bufferingChanged(true);
    advance(3s);
    Q_EMIT engine->bufferingChanged(false);
    // The first video width marks the start, so the 3 s of buffering before it are left out of the
    // total.
    Q_EMIT engine->videoWidthChanged(320);
    // These stalls are shorter than a 5 s tick, so their time has to come from the clock.
    for (const auto stall : {1000ms, 2000ms, 500ms}) {
        advance(3s);
        Q_EMIT engine->bufferingChanged(true);
        advance(stall);
        Q_EMIT engine->bufferingChanged(false);
    }
    // One more that is still open when the watch ends.
    Q_EMIT engine->bufferingChanged(true);
    advance(250ms);
    runTask(player().open(movie(u"8"_qs)));
    ASSERT_EQ(eventsNamed(u"player_rebuffer"_qs).size(), 1);
    const AnalyticsParams rebuffer = eventsNamed(u"player_rebuffer"_qs).first().parameters;
    EXPECT_EQ(rebuffer.value(u"count"_qs).toInt(), 4);
    // 1000 + 2000 + 500 + 250: opening the next item closes the fourth stall.
    EXPECT_EQ(rebuffer.value(u"total_stall_ms"_qs).toLongLong(), 3750);
    EXPECT_EQ(rebuffer.value(u"stream_id"_qs), u"7"_qs);

    // The counters belong to the item: the next one starts from nothing.
    Q_EMIT engine->videoWidthChanged(320);
    // Counters left over from the first item would show here as 7 stalls instead of 3.
    for (const auto stall : {1000ms, 2000ms, 500ms}) {
        Q_EMIT engine->bufferingChanged(true);
        advance(stall);
        Q_EMIT engine->bufferingChanged(false);
    }
    player().close();
    ASSERT_EQ(eventsNamed(u"player_rebuffer"_qs).size(), 2);
    EXPECT_EQ(eventsNamed(u"player_rebuffer"_qs).last().parameters.value(u"count"_qs).toInt(), 3);
    EXPECT_EQ(eventsNamed(u"player_rebuffer"_qs).last().parameters.value(u"total_stall_ms"_qs).toLongLong(), 3500);
}

TEST_F(WatchAnalyticsTest, AFailedOpenReportsItsLatencyAndReasonOnce)
{
    runTask(player().open(movie()));
    advance(2500ms);
    player().failClassified(u"tcp: Connection refused"_qs);
    // The first failure ends the start measurement, so the second adds a watch_error but no
    // further latency event.
    player().setError(u"again"_qs, PlayerFailureCode::playbackFailed);
    ASSERT_EQ(eventsNamed(u"playback_start_latency"_qs).size(), 1);
    const AnalyticsParams latency = eventsNamed(u"playback_start_latency"_qs).first().parameters;
    EXPECT_EQ(latency.value(u"success"_qs), false);
    EXPECT_EQ(latency.value(u"latency_ms"_qs).toLongLong(), 2500);
    EXPECT_EQ(latency.value(u"content_type"_qs), u"movie"_qs);
    EXPECT_EQ(intsOf(u"watch_error"_qs, u"stream_id"_qs), (QList<int>{7, 7}));
    player().close();
    EXPECT_TRUE(eventsNamed(u"watch_complete"_qs).isEmpty()) << "nothing was watched";
}

} // namespace
} // namespace tavelin

/*
 * Runs the player with real libmpv against a scripted local server, to check what a fake engine
 * cannot show: silent servers, stalled files, dropped connections, live playlists and real track
 * lists. Two clocks are at work: mpv and the network run in real time and are awaited with
 * waitUntil, while the player's own timers move only through advance(). A test scripts the server,
 * opens an address, waits until mpv has reached the wanted state and only then moves the player's
 * time. Results are read from the player's state, its ladder position, the reported events and the
 * requests the server recorded. The track tests at the end build on the same fixture.
 */
#include "app/player/engine/media_player_factory.h"
#include "app/player/engine/mpv_core.h"
#include "app/player/tracks/track_language.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/test_media.h"

#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::LiveHlsChannel;
using testing::RecordedRequest;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;
using testing::TestMedia;
using testing::runTask;
using testing::waitUntil;

// In mpv, null names a video output and an audio output that show and play nothing, so no display
// or sound device is needed.
const MpvCoreConfig kHeadless{u"null"_qs, u"null"_qs};

// Where the media data of an MP4 begins: everything before it is the index.
qsizetype mp4MediaDataOffset(const QByteArray& file)
{
    // Walks the top-level boxes. Each starts with a four-byte big-endian size that includes its
    // own header, then a four-letter type: a 32-byte first box at 0 puts the next one at 32.
    qsizetype at = 0;
    // A box header is eight bytes; without this bound the reads below could run past the end of
    // the file.
    while (at + 8 <= file.size()) {
        const quint32 size = qFromBigEndian<quint32>(file.constData() + at);
        if (file.mid(at + 4, 4) == "mdat") return at + 8;
        // A size below 8 cannot cover its own header, and 0 would keep the loop on the same spot
        // for ever. Such a file ends in the exception below.
        if (size < 8) break;
        at += size;
    }
    throw std::runtime_error("no media data in the MP4");
}

// The part of a file a request asks for, answered as a film server does.
ScriptedResponse byteRange(const QByteArray& file, const RecordedRequest& seen, const QByteArray& type)
{
    const QByteArray range = seen.header("Range");
    // Only the start of the range is used and the answer runs to the end of the file:
    // "bytes=3000-" gives 3000. Without a Range header the start is 0 and the whole file goes out
    // with status 200.
    const qsizetype from = range.startsWith("bytes=") ? range.mid(6, range.indexOf('-') - 6).toLongLong() : 0;
    ScriptedResponse part = ScriptedResponse::text(file.mid(from), from > 0 ? 206 : 200, type).withHeader("Accept-Ranges", "bytes");
    // The last position is inclusive, hence the minus one: a 5000-byte file asked for from 3000
    // gives "bytes 3000-4999/5000".
    if (from > 0) part.withHeader("Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(file.size() - 1) + '/' + QByteArray::number(file.size()));
    return part;
}

// A channel's transport stream: the one-second segments one after the other.
QByteArray liveTransportStream()
{
    const QString folder = TestMedia::hlsSegments();
    QByteArray stream;
    // The loop has no limit of its own: the first number without a file ends it. Segments must
    // therefore be numbered from 0 without a gap, and a folder without them gives an empty stream.
    for (int i = 0;; ++i) {
        // Pads the number to three digits: 7 becomes seg007.ts.
        const QString segment = folder + QStringLiteral("/seg%1.ts").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(segment)) return stream;
        stream += TestMedia::read(segment);
    }
}

// Real libmpv on media the test serves, with the player's timers on the
// test's clock: mpv runs in real time, the waits of the player only move
// when the test says so.
class MpvSessionTest : public ::testing::Test {
protected:
    // The order of these members matters: parts needs the scheduler, and the controller needs
    // parts. Destruction runs the other way round, so the controller goes first and the server
    // last.
    ScriptedHttpServer server;
    std::shared_ptr<testing::ManualScheduler> scheduler = std::make_shared<testing::ManualScheduler>();
    // Timers and clock come from the same scheduler, so advance() moves both together.
    testing::ControllerParts parts{createMediaPlayer(false, kHeadless), scheduler, scheduler->clock()};
    std::unique_ptr<PlayerController> controller = testing::makeController(parts);

    // A fatal failure here keeps the test body from running, so no test opens an address on a
    // server that is not listening.
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    void TearDown() override
    {
        // The controller is closed first, and then the test waits for mpv to wind down, so that
        // its work does not run on into the next test.
        controller->close();
        EXPECT_TRUE(waitForMpvTeardowns(20s));
    }

    const PlaybackState& state() const { return controller->state(); }
    // Moves the player's time on and lets mpv answer what that started.
    void advance(std::chrono::milliseconds by)
    {
        scheduler->advance(by);
        // The condition never holds, so this is a plain real-time pause of 100 ms; the player's
        // clock does not move during it. The same form is used as a pause throughout the tests.
        waitUntil([] { return false; }, 100ms);
    }
    // The path has to begin with a slash because it is appended to the server's base address. The
    // default id 7 makes the movie:7 key of the track tests, and the preferred language tr is why
    // they expect Turkish tracks.
    PlayerOpenRequest request(const QString& path, StreamType type, const QString& id = u"7"_qs) const
    {
        PlayerOpenRequest open;
        open.primaryUrl = server.baseUrl() + path;
        open.preferredLanguage = u"tr"_qs;
        open.streamId = id;
        open.streamType = type;
        return open;
    }
    // The number of requests for a path tells how often mpv connected, which is how the tests
    // count rungs from the outside. A connection that ffmpeg reopens by itself is counted as well.
    QList<RecordedRequest> requestsFor(const QByteArray& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& seen : server.requests()) {
            if (seen.path == path) found.append(seen);
        }
        return found;
    }
    QList<testing::RecordingAnalytics::Event> eventsNamed(const QString& name) const { return testing::eventsNamed(*parts.analytics, name); }
    QVariantList parameterOf(const QString& name, const QString& key) const { return testing::parameterOf(*parts.analytics, name, key); }
    // mpv has read the index of the media it is in now: it knows the size the
    // container gives the picture (and shows the buffering of this media).
    bool indexWasRead() const
    {
        const std::optional<QVariant> width = controller->engine().readProperty(u"video-params/w"_qs);
        // No value and a width of 0 both mean that the index has not been read yet.
        return width && width->toInt() > 0 && state().buffering;
    }
};

TEST_F(MpvSessionTest, AServerThatGoesSilentGetsTwoTwelveSecondRungsThenATransientNetworkError)
{
    ScriptedResponse headersOnly = ScriptedResponse::text(QByteArray(1 << 20, 'x'), 200, "video/mp4");
    // The headers announce a body of 1 MiB, but not one byte of it is sent.
    headersOnly.stallAfter = 0;
    ScriptedResponse mute;
    mute.neverRespond = true;
    struct Case {
        const char* label;
        QByteArray path;
        ScriptedResponse response;
    };
    // Stopping a connection that still waits for its reply makes ffmpeg say
    // it will reconnect; that belongs to the rung that was given up, not to
    // the next one.
    const std::vector<Case> cases = {{"headers and then nothing", "/silent.mp4", headersOnly}, {"accepts and never answers", "/mute.mp4", mute}};
    for (const Case& c : cases) {
        server.on(c.path, c.response);
        // Both cases run on one controller and one event list, so the second case has to count
        // from what the first left behind.
        const qsizetype errorsBefore = eventsNamed(u"watch_error"_qs).size();
        runTask(controller->open(request(QString::fromLatin1(c.path), StreamType::movie)));
        // The request has to be at the server before the clock moves, or the six seconds could be
        // over before mpv had connected at all.
        ASSERT_TRUE(waitUntil([&] { return requestsFor(c.path).size() == 1; }, 20s)) << c.label;
        // mpv waits for the body and says it buffers: the check gives it once
        // more the same time.
        advance(6s);
        EXPECT_TRUE(controller->isAwaitingStart()) << c.label;
        EXPECT_EQ(requestsFor(c.path).size(), 1) << c.label;
        EXPECT_TRUE(state().buffering) << c.label;
        // Ends the one extension, twelve seconds after the open; the further 200 ms cover the step
        // to the next rung.
        advance(6s);
        advance(200ms);
        ASSERT_TRUE(waitUntil([&] { return requestsFor(c.path).size() == 2; }, 20s)) << c.label;
        // Nothing arrived, not even a video track: the rung without hardware
        // decoding is passed over for the second user agent.
        EXPECT_EQ(requestsFor(c.path).last().header("User-Agent"), "VLC/3.0.21 LibVLC/3.0.21") << c.label;
        // A pause in real time and 200 ms of player time give a late message from the abandoned
        // connection the chance to arrive. If it were charged to the new rung, the ladder would
        // already have moved on.
        waitUntil([] { return false; }, 300ms);
        EXPECT_EQ(controller->ladder(), (OpenCandidate{0, 1, true})) << c.label;
        advance(200ms);
        EXPECT_TRUE(state().errorMessage.isEmpty()) << c.label;
        // Check and extension of the second rung in one step. No rung is left after it, so the
        // error follows and the server has seen two requests.
        advance(12s);
        advance(200ms);
        ASSERT_TRUE(waitUntil([&] { return !state().errorMessage.isEmpty(); }, 20s)) << c.label;
        EXPECT_EQ(state().errorMessage, parts.translator->t(u"player_error_transient_network"_qs)) << c.label;
        EXPECT_EQ(requestsFor(c.path).size(), 2) << c.label;
        ASSERT_EQ(eventsNamed(u"watch_error"_qs).size(), errorsBefore + 1) << c.label;
        EXPECT_EQ(eventsNamed(u"watch_error"_qs).last().parameters.value(u"reason"_qs), u"transient_network"_qs) << c.label;
    }
}

TEST_F(MpvSessionTest, AFilmThatStallsAfterItsIndexStartsOnlyWithADecodedFrame)
{
    // The index tells mpv the picture's size long before any frame of it arrives.
    const QByteArray film = TestMedia::read(TestMedia::mp4(5));
    ScriptedResponse stalled = ScriptedResponse::text(film, 200, "video/mp4");
    // The whole index and 64 bytes of media data go out: enough for mpv to list the video track
    // and know its size, too little for a decoded frame.
    stalled.stallAfter = mp4MediaDataOffset(film) + 64;
    server.on("/stall.mp4", stalled);
    runTask(controller->open(request(u"/stall.mp4"_qs, StreamType::movie)));
    // Hardware decoding changes first, then the user agent. Since a video track is listed, the
    // software rungs are not passed over as they are with a silent server.
    const std::vector<OpenCandidate> rungs = {{0, 0, true}, {0, 0, false}, {0, 1, true}, {0, 1, false}};
    for (size_t rung = 0; rung < rungs.size(); ++rung) {
        // Both conditions are needed: the request count shows that the new attempt has begun, and
        // the index shows that mpv has got as far as the stall in it.
        ASSERT_TRUE(waitUntil([&] { return requestsFor("/stall.mp4").size() == qsizetype(rung + 1) && indexWasRead(); }, 20s)) << rung;
        waitUntil([] { return false; }, 300ms);
        // The picture's size is known by now, yet the start must stay unconfirmed: a size from the
        // container is no picture.
        EXPECT_TRUE(controller->isAwaitingStart()) << rung;
        EXPECT_EQ(controller->ladder(), rungs[rung]) << rung;
        ASSERT_TRUE(state().buffering) << rung;
        advance(6s);
        // The first check finds mpv buffering and extends, so each rung lasts twelve seconds.
        EXPECT_TRUE(controller->isAwaitingStart()) << rung;
        advance(6s);
        advance(200ms);
    }
    ASSERT_TRUE(waitUntil([&] { return !state().errorMessage.isEmpty(); }, 20s));
    EXPECT_EQ(state().errorMessage, parts.translator->t(u"player_error_transient_network"_qs));
    EXPECT_EQ(requestsFor("/stall.mp4").size(), 4);
    // The whole ladder counts as one start: four failed rungs give one latency event.
    ASSERT_EQ(eventsNamed(u"playback_start_latency"_qs).size(), 1);
    EXPECT_EQ(eventsNamed(u"playback_start_latency"_qs).first().parameters.value(u"success"_qs), false);
}

TEST_F(MpvSessionTest, ZappingAwayFromAChannelThatStillLoadsStartsTheNextWithoutARetry)
{
    ScriptedResponse loading;
    // The first channel has not answered with a single byte when the viewer leaves it.
    loading.neverRespond = true;
    server.on("/live/1.ts", loading);
    const QByteArray channel = liveTransportStream();
    ScriptedResponse slow = ScriptedResponse::text(channel, 200, "video/mp2t");
    slow.withoutLength = true;
    // Keeps the second start unconfirmed for a while, so that anything late from the first channel
    // arrives while it could still do harm.
    slow.headerDelay = 600ms;
    // A channel goes on: the connection stays open once the stream is sent.
    slow.stallAfter = channel.size() - 1;
    server.on("/live/2.ts", slow);
    // Created before the first open, so it covers the change between the channels too.
    testing::LogCapture log;
    runTask(controller->open(request(u"/live/1.ts"_qs, StreamType::live, u"1"_qs)));
    ASSERT_TRUE(waitUntil([&] { return requestsFor("/live/1.ts").size() == 1; }, 20s));
    waitUntil([] { return false; }, 200ms);
    runTask(controller->open(request(u"/live/2.ts"_qs, StreamType::live, u"2"_qs)));
    ASSERT_TRUE(waitUntil([&] { return !controller->isAwaitingStart(); }, 20s));
    waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(state().errorMessage.isEmpty());
    // No counted attempt, the first rung and a single request together show that leaving the first
    // channel was not charged to the second.
    EXPECT_EQ(controller->attempts(), 0);
    EXPECT_EQ(controller->ladder(), (OpenCandidate{0, 0, true}));
    EXPECT_EQ(requestsFor("/live/2.ts").size(), 1);
    EXPECT_TRUE(log.linesContaining(u"Player error"_qs).isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST_F(MpvSessionTest, AConnectionThatFfmpegReopensByItselfCostsTheStartNothing)
{
    const QByteArray film = TestMedia::read(TestMedia::mp4(5));
    const QString segments = TestMedia::hlsSegments();
    QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    // Six segments of one second, seg0.ts to seg5.ts; the end tag added below tells the player
    // that no more will follow.
    for (int i = 0; i < 6; ++i) playlist += "#EXTINF:1.0,\nseg" + QByteArray::number(i) + ".ts\n";
    server.on("/channel/index.m3u8", ScriptedResponse::text(playlist + "#EXT-X-ENDLIST\n", 200, "application/vnd.apple.mpegurl"));
    struct Case {
        const char* label;
        QString url;
        StreamType type;
        QByteArray dropped;
        qsizetype dropAt;
    };
    // The first connection to the media drops inside its data; ffmpeg asks
    // for the rest by itself.
    const std::vector<Case> cases = {
        {"a film", u"/film.mp4"_qs, StreamType::movie, "/film.mp4", mp4MediaDataOffset(film) + 2000},
        {"a segment of a channel", u"/channel/index.m3u8"_qs, StreamType::live, "/channel/seg0.ts", 3000},
    };
    for (const Case& c : cases) {
        // Shared, because the handler is kept by the server and called once per request: all calls
        // must see the same flag.
        auto dropped = std::make_shared<bool>(false);
        // Everything is captured by value, since the handler stays with the server after this
        // round of the loop. The playlist would get a 404 here, so the answer registered for its
        // path has to take precedence.
        server.onAny([film, segments, c, dropped](const RecordedRequest& seen) {
            ScriptedResponse part;
            if (seen.path == "/film.mp4") {
                part = byteRange(film, seen, "video/mp4");
            } else if (seen.path.startsWith("/channel/seg") && seen.path.endsWith(".ts")) {
                // "/channel/seg" is 12 characters long and ".ts" is 3, so size minus 15 leaves the
                // digits: "/channel/seg0.ts" has 16 characters and gives 0, which is then read
                // from seg000.ts.
                const int number = seen.path.mid(12, seen.path.size() - 15).toInt();
                part = byteRange(TestMedia::read(segments + QStringLiteral("/seg%1.ts").arg(number, 3, 10, QLatin1Char('0'))), seen, "video/mp2t");
            } else {
                return ScriptedResponse::statusOnly(404);
            }
            // The exchange sets the flag and returns its old value, so only the first request for
            // this path is cut. The path is compared first, so that other segments do not use up
            // the flag.
            if (seen.path == c.dropped && !std::exchange(*dropped, true)) part.closeAfter = c.dropAt;
            return part;
        });
        // Clears what the previous case requested; the count of two below is for this case alone.
        server.clearRequests();
        testing::LogCapture log;
        runTask(controller->open(request(c.url, c.type)));
        ASSERT_TRUE(waitUntil([&] { return !controller->isAwaitingStart(); }, 20s)) << c.label;
        waitUntil([] { return false; }, 300ms);
        ASSERT_EQ(requestsFor(c.dropped).size(), 2) << c.label;
        // The second request has to go on at the very byte where the first broke off, for example
        // "bytes=3000-" for the segment. That shows ffmpeg resumed, whereas a new rung of the
        // player would begin at the start.
        EXPECT_EQ(requestsFor(c.dropped).last().header("Range"), "bytes=" + QByteArray::number(c.dropAt) + '-') << c.label;
        EXPECT_TRUE(state().errorMessage.isEmpty()) << c.label;
        EXPECT_EQ(controller->attempts(), 0) << c.label;
        EXPECT_EQ(controller->ladder(), (OpenCandidate{0, 0, true})) << c.label;
        EXPECT_TRUE(log.linesContaining(u"Player error"_qs).isEmpty()) << c.label << ": " << log.lines().join(u'\n').toStdString();
    }
}

TEST_F(MpvSessionTest, ARadioStreamIsConfirmedByItsMovingAudio)
{
    server.on("/radio.m4a", ScriptedResponse::text(TestMedia::read(TestMedia::audioOnly(20)), 200, "audio/mp4"));
    runTask(controller->open(request(u"/radio.m4a"_qs, StreamType::live)));
    // Lets mpv really play for more than a second, so that the player has seen the position move
    // before its check runs.
    ASSERT_TRUE(waitUntil([&] { return state().playing && state().position > 1s; }, 20s));
    // However long mpv has played, the check waits for the player's clock, which has not moved
    // yet.
    EXPECT_TRUE(controller->isAwaitingStart());
    advance(6s);
    EXPECT_FALSE(controller->isAwaitingStart());
    EXPECT_TRUE(state().audioOnly);
    EXPECT_TRUE(state().errorMessage.isEmpty());
    EXPECT_EQ(parameterOf(u"playback_start_latency"_qs, u"success"_qs), QVariantList{true});
    EXPECT_EQ(requestsFor("/radio.m4a").size(), 1);
}

TEST_F(MpvSessionTest, ALiveChannelThatDropsAndFreezesIsReopenedWithGrowingWaitsThenLost)
{
    LiveHlsChannel channel(server, u"news"_qs);
    // request() puts the base address in front again, so it is cut off here.
    runTask(controller->open(request(channel.playlistUrl().mid(server.baseUrl().size()), StreamType::live)));
    ASSERT_TRUE(waitUntil([&] { return !controller->isAwaitingStart(); }, 20s));
    ASSERT_TRUE(state().errorMessage.isEmpty());

    using Mode = LiveHlsChannel::Mode;
    // A frozen channel in third place shows that both kinds of drop share one count: its wait is
    // the third one, four seconds.
    const std::vector<std::pair<Mode, std::chrono::seconds>> drops = {
        {Mode::ended, 1s}, {Mode::ended, 2s}, {Mode::frozen, 4s}, {Mode::ended, 8s}, {Mode::ended, 8s}};
    int made = 0;
    for (const auto& [mode, wait] : drops) {
        channel.setMode(mode);
        if (mode == Mode::frozen) {
            // The window stands still: mpv plays out what it has and waits.
            // On a slow machine the last segment can still be on its way when
            // the buffering starts; the freeze counts once nothing moves.
            ASSERT_TRUE(waitUntil([&] { return state().buffering && state().playing; }, 20s));
            ASSERT_TRUE(waitUntil([&] {
                const auto position = state().position;
                waitUntil([] { return false; }, 1500ms);
                return state().buffering && state().playing && state().position == position;
            }, 30s));
            EXPECT_FALSE(state().reconnecting);
            // The player's clock has stood still since the buffering began, however long the waits
            // above took, so the full fifteen seconds are still ahead: 14.9 s change nothing and
            // the last 100 ms reach the limit.
            advance(14900ms);
            EXPECT_FALSE(state().reconnecting);
            advance(100ms);
        }
        ASSERT_TRUE(waitUntil([&] { return state().reconnecting; }, 20s)) << made;
        // Switched back before the wait is over, so that the reopened stream finds a running
        // channel.
        channel.setMode(Mode::live);
        const int attempt = controller->attemptGeneration();
        // The generation stands for the opens here: it must stay the same up to the last
        // millisecond of the wait and then rise by one.
        advance(wait - 1ms);
        EXPECT_EQ(controller->attemptGeneration(), attempt) << made;
        EXPECT_TRUE(state().reconnecting);
        advance(1ms);
        EXPECT_EQ(controller->attemptGeneration(), attempt + 1) << made;
        // The new start is checked like the first one: a picture confirms it.
        ASSERT_TRUE(waitUntil([&] { return !controller->isAwaitingStart() && !state().reconnecting; }, 20s)) << made;
        EXPECT_TRUE(state().errorMessage.isEmpty());
        // The count goes from 1 to 5 without a reset, because between a confirmed picture and the
        // next drop the player's clock moves fifteen seconds at most, less than the thirty that
        // clear it.
        EXPECT_EQ(controller->reconnectAttempts(), ++made);
    }
    // The sixth drop needs no advance(): the reconnects are used up and the error comes without a
    // wait.
    channel.setMode(Mode::ended);
    ASSERT_TRUE(waitUntil([&] { return !state().errorMessage.isEmpty(); }, 20s));
    EXPECT_EQ(state().errorMessage, parts.translator->t(u"player_error_stream_lost"_qs));
    EXPECT_EQ(eventsNamed(u"watch_error"_qs).last().parameters.value(u"reason"_qs), u"stream_lost"_qs);
}

} // namespace
} // namespace tavelin

namespace tavelin {
namespace {

// Titles have to match in full, so "Türkçe" does not find "Türkçe Forced". If nothing matches, the
// result is the track that stands for none, and selecting it turns that kind off.
MediaTrack titled(const QList<MediaTrack>& tracks, const QString& title)
{
    for (const MediaTrack& track : tracks) {
        if (track.title == title) return track;
    }
    return MediaTrack::noTrack();
}

class MpvTrackChoiceTest : public MpvSessionTest {
protected:
    // The base version comes first, because it starts the server.
    void SetUp() override
    {
        MpvSessionTest::SetUp();
        server.on("/tracks.mkv", ScriptedResponse::text(TestMedia::read(TestMedia::multiTrackMkv()), 200, "video/x-matroska"));
    }
    // Opens the film and waits for the automatic choice to settle.
    void openFilm(std::optional<TrackChoice> stored = std::nullopt)
    {
        // Empties the whole store, the choice kept for all films included, so that one case cannot
        // steer the next. A caller that wants to keep a stored choice has to copy it before this
        // call.
        parts.choices->choices.clear();
        if (stored) parts.choices->choices.insert(u"movie:7"_qs, *stored);
        runTask(controller->open(request(u"/tracks.mkv"_qs, StreamType::movie)));
        ASSERT_TRUE(waitUntil([&] { return !controller->isAwaitingStart() && state().tracks.subtitle.size() == 6; }, 20s));
        waitUntil([] { return false; }, 700ms);
    }
    QString selectedAudio() const { return state().selectedTracks.audio.title.value_or(state().selectedTracks.audio.id); }
    // Falls back to the id for a track without a title; with subtitles off that gives the "no" the
    // tests compare with.
    QString selectedSubtitle() const { return state().selectedTracks.subtitle.title.value_or(state().selectedTracks.subtitle.id); }
};

TEST_F(MpvTrackChoiceTest, TheAutomaticChoiceFollowsTheStoredChoiceOrThePreferredLanguage)
{
    struct Case {
        const char* label;
        std::optional<TrackChoice> stored;
        QString audio;
        QString subtitle;
    };
    // A stored choice holds the audio language, the subtitle language, the kind of subtitle and
    // whether subtitles are off. What it leaves open is chosen by the preferred language: with
    // only the forced English subtitle stored, the audio stays Turkish.
    const std::vector<Case> cases = {
        // mpv starts the Turkish audio with the forced Turkish subtitle;
        // Turkish audio for a Turkish viewer needs no full subtitle.
        {"nothing stored", std::nullopt, u"Türkçe"_qs, u"Türkçe Forced"_qs},
        // English audio: the full Turkish subtitle, not the forced one.
        {"English audio stored", TrackChoice{u"en"_qs, std::nullopt, u""_qs, false}, u"English"_qs, u"Türkçe"_qs},
        {"subtitles off", TrackChoice{std::nullopt, std::nullopt, u""_qs, true}, u"Türkçe"_qs, u"no"_qs},
        {"the forced English subtitle", TrackChoice{std::nullopt, u"en"_qs, u"forced"_qs, false}, u"Türkçe"_qs, u"English (Forced)"_qs},
        // No SDH track: the plain English one, never the forced one.
        {"English for the hard of hearing", TrackChoice{u"en"_qs, u"en"_qs, u"sdh"_qs, false}, u"English"_qs, u"English"_qs},
    };
    for (const Case& c : cases) {
        openFilm(c.stored);
        EXPECT_EQ(selectedAudio(), c.audio) << c.label;
        EXPECT_EQ(selectedSubtitle(), c.subtitle) << c.label;
    }
}

TEST_F(MpvTrackChoiceTest, ManualChoicesAreSelectedRememberedForTheFilmAndEverywhereAndReported)
{
    openFilm();
    const MediaTrack fullTurkish = titled(state().tracks.subtitle, u"Türkçe"_qs);
    const MediaTrack english = titled(state().tracks.audio, u"English"_qs);
    runTask(controller->selectAudioTrack(english));
    runTask(controller->selectSubtitleTrack(fullTurkish));
    // Selecting only asks mpv for the change, so the test waits until the state shows both tracks.
    ASSERT_TRUE(waitUntil([&] { return selectedAudio() == u"English"_qs && selectedSubtitle() == u"Türkçe"_qs; }, 10s));
    waitUntil([] { return false; }, 100ms);
    const TrackChoice chosen{u"en"_qs, u"tr"_qs, u""_qs, false};
    EXPECT_EQ(parts.choices->choices.value(u"movie:7"_qs), chosen);
    EXPECT_EQ(parts.choices->choices.value(lastTrackChoiceKey), chosen);

    runTask(controller->selectSubtitleTrack(MediaTrack::noTrack()));
    ASSERT_TRUE(waitUntil([&] { return selectedSubtitle() == u"no"_qs; }, 10s));
    waitUntil([] { return false; }, 100ms);
    // Turning subtitles off clears the stored subtitle language and sets the flag, while the
    // English audio chosen before is kept.
    const TrackChoice off{u"en"_qs, std::nullopt, u""_qs, true};
    EXPECT_EQ(parts.choices->choices.value(u"movie:7"_qs), off);
    EXPECT_EQ(parts.choices->choices.value(lastTrackChoiceKey), off);
    EXPECT_EQ(selectedSubtitle(), u"no"_qs) << "the automatic choice leaves the user's choice alone";

    QStringList reported;
    for (const auto& event : eventsNamed(u"player_track_change"_qs)) {
        reported.append(event.parameters.value(u"kind"_qs).toString() + u'=' + event.parameters.value(u"language"_qs).toString());
    }
    // The events carry the three-letter codes eng and tur, while the store keeps en and tr. They
    // stand in the order of the selections.
    EXPECT_EQ(reported, (QStringList{u"audio=eng"_qs, u"subtitle=tur"_qs, u"subtitle=off"_qs}));

    // The next open of the film plays what was chosen.
    parts.choices->choices.remove(lastTrackChoiceKey);
    // Copied out first, because openFilm() clears the store and puts back only what it is given.
    const TrackChoice kept = parts.choices->choices.value(u"movie:7"_qs);
    openFilm(kept);
    EXPECT_EQ(selectedAudio(), u"English"_qs);
    EXPECT_EQ(selectedSubtitle(), u"no"_qs);
}

TEST_F(MpvTrackChoiceTest, AResumedFilmStartsAtItsPointAndSavesOnlyOnceItHeldThere)
{
    PlayerOpenRequest film = request(u"/tracks.mkv"_qs, StreamType::movie);
    film.resumePosition = 20s;
    runTask(controller->open(film));
    // Waits for 19 s and not for the full 20, because the seek may land a little before the point.
    ASSERT_TRUE(waitUntil([&] { return state().position >= 19s && state().playing; }, 20s));
    EXPECT_LT(state().position, 25s);
    // Nothing may be saved while the resume point is still pending, or a start that has not
    // reached it could overwrite the viewer's place.
    EXPECT_FALSE(controller->isProgressSavingEnabled());
    EXPECT_EQ(controller->resumeTarget(), Micros(20s));
    // The position has to hold on the player's clock before saving begins; the target then goes
    // back to 0, which means that no resume is pending.
    advance(8s);
    ASSERT_TRUE(waitUntil([&] { return controller->isProgressSavingEnabled(); }, 10s));
    EXPECT_EQ(controller->resumeTarget(), Micros(0));
    // Saving counts from where the film is now (mpv seeks to the key frame
    // before the point).
    EXPECT_GT(controller->lastSavedPosition(), 15s);
    // The bounds are wide because the film plays on in real time while the test waits.
    EXPECT_LT(controller->lastSavedPosition(), 35s);
}

} // namespace
} // namespace tavelin

/*
 * Drives a PlayerController through a fake engine and a manually advanced scheduler, so every wait
 * can be checked to the millisecond without real time passing. A test opens a request, emits the
 * engine's signals by hand and then reads the published state, the engine's recorded opens and
 * options, the analytics events or the log. An error before the first picture schedules a retry on
 * the ladder of addresses, user agents and decoding modes; a reported video width ends that phase.
 * Time moves only through the fixture's advance, which also delivers pending events.
 */
#include "app/player/engine/engine_options.h"
#include "app/player/engine/player_controller.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::ControllerParts;
using testing::FakeMediaEngine;
using testing::LogCapture;
using testing::ManualScheduler;
using testing::runTask;

// Both addresses carry the word "secret", so the log tests can search for it to prove that no
// address was written out.
const QString kPrimary = u"http://panel.example/live/user/secret/1.ts"_qs;
const QString kFallback = u"http://backup.example/live/user/secret/1.ts"_qs;

// The stream is live with id 1 and has no resume position, so a test sets only the fields it is
// about.
PlayerOpenRequest liveRequest(QStringList fallbacks = {})
{
    PlayerOpenRequest request;
    request.primaryUrl = kPrimary;
    request.fallbackUrls = std::move(fallbacks);
    request.preferredLanguage = u"en"_qs;
    request.streamId = u"1"_qs;
    request.streamType = StreamType::live;
    return request;
}

class PlayerControllerTest : public ::testing::Test {
protected:
    // Declaration order matters here: the parts are built from the engine and the scheduler, and
    // the controller from the parts. The controller's clock comes from the same scheduler as its
    // timers, so measured latencies and waits advance together.
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<FakeMediaEngine> engine = std::make_shared<FakeMediaEngine>();
    ControllerParts parts{engine, scheduler, scheduler->clock()};
    std::unique_ptr<PlayerController> controller = testing::makeController(parts);
    QList<PlaybackState> states;

    void SetUp() override
    {
        // Keeps a copy of every published state, which lets tests count publications and not just
        // see the latest value.
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, [this] { states.append(controller->state()); });
    }

    void settle() { QCoreApplication::processEvents(); }
    void advance(std::chrono::milliseconds by)
    {
        // Due timers run first, then the event loop delivers what they queued; without the second
        // step an expectation could read the state too early.
        scheduler->advance(by);
        settle();
    }
    const PlaybackState& state() const { return controller->state(); }
    QList<testing::RecordingAnalytics::Event> eventsNamed(const QString& name) const { return testing::eventsNamed(*parts.analytics, name); }
    QVariantList parameterOf(const QString& name, const QString& key) const { return testing::parameterOf(*parts.analytics, name, key); }
};

TEST_F(PlayerControllerTest, StartsFromTheInitialState)
{
    EXPECT_EQ(state(), PlaybackState());
    // Before any media reports its tracks, each of the three lists already offers the automatic
    // and the no-track entry.
    const QList<MediaTrack> pseudo{MediaTrack::autoTrack(), MediaTrack::noTrack()};
    EXPECT_EQ(state().tracks.video, pseudo);
    EXPECT_EQ(state().tracks.audio, pseudo);
    EXPECT_EQ(state().tracks.subtitle, pseudo);
    EXPECT_EQ(state().selectedTracks.subtitle.id, u"auto"_qs);
    EXPECT_EQ(state().volume, 100);
    EXPECT_TRUE(state().controlsVisible);
    EXPECT_EQ(state().speed, 1.0);
}

TEST_F(PlayerControllerTest, VolumeIsRoundedClampedAndPublishedOnlyWhenItChanges)
{
    // The order matters because each value is compared with the one before. From the initial 100,
    // 50.2 publishes 50, 50.4 rounds to the same 50 and publishes nothing, 99.6 rounds up to 100,
    // and -3 and 180 are clamped to 0 and 100.
    const std::vector<std::pair<double, int>> events = {{50.2, 50}, {50.4, 50}, {99.6, 100}, {100.4, 100}, {-3, 0}, {0.4, 0}, {180, 100}};
    for (const auto& [volume, expected] : events) {
        const qsizetype before = states.size();
        const int previous = state().volume;
        Q_EMIT engine->volumeChanged(volume);
        EXPECT_EQ(state().volume, expected) << volume;
        EXPECT_EQ(states.size() - before, previous == expected ? 0 : 1) << volume;
    }
}

TEST_F(PlayerControllerTest, ControlsHideTenSecondsAfterPlaybackStartsUnlessPinned)
{
    Q_EMIT engine->playingChanged(true);
    // One millisecond short of ten seconds, so the next step shows the exact moment of hiding.
    advance(9999ms);
    EXPECT_TRUE(state().controlsVisible);
    advance(1ms);
    EXPECT_FALSE(state().controlsVisible);

    // Pinning also brings back controls that are already hidden, and no timer may hide them while
    // the pin holds.
    controller->pinControls();
    EXPECT_TRUE(state().controlsVisible);
    advance(60s);
    EXPECT_TRUE(state().controlsVisible);
    controller->unpinControls();
    // The ten seconds count anew from the unpin; the minute spent pinned does not shorten them.
    advance(10s);
    EXPECT_FALSE(state().controlsVisible);

    // A pause cancels the hide that is waiting.
    controller->pinControls();
    controller->unpinControls();
    Q_EMIT engine->playingChanged(false);
    advance(30s);
    EXPECT_TRUE(state().controlsVisible);
}

TEST_F(PlayerControllerTest, CloseIsFinalAndSafeTwice)
{
    runTask(controller->open(liveRequest()));
    Q_EMIT engine->playingChanged(true);
    controller->close();
    // The second close must not dispose of the engine again.
    controller->close();
    EXPECT_EQ(engine->disposals, 1);
    const qsizetype published = states.size();
    const PlaybackState last = state();
    // Late signals of every kind that would normally change the state, report an error or start a
    // retry. After close none of them may publish anything, and the minute that follows shows that
    // no timer survived either.
    Q_EMIT engine->positionChanged(Micros(5'000'000));
    Q_EMIT engine->volumeChanged(10);
    Q_EMIT engine->errorOccurred(u"HTTP error 404 Not Found"_qs);
    Q_EMIT engine->completedChanged(true);
    advance(60s);
    EXPECT_EQ(states.size(), published);
    EXPECT_EQ(state(), last);
    EXPECT_TRUE(eventsNamed(u"watch_error"_qs).isEmpty());
    controller.reset();
}

TEST_F(PlayerControllerTest, CandidatesKeepTheSourceOrder)
{
    // The primary comes first, empty entries and repeats of the primary are dropped, but a
    // fallback listed twice stays twice.
    EXPECT_EQ(candidateUrlsFor(u"P"_qs, {u"A"_qs, u""_qs, u"P"_qs, u"A"_qs}), (QStringList{u"P"_qs, u"A"_qs, u"A"_qs}));
    runTask(controller->open(liveRequest({u""_qs, kFallback})));
    EXPECT_EQ(controller->candidateUrls(), (QStringList{kPrimary, kFallback}));
    // Two addresses with two user agents and two decoding modes make 8 rungs, plus 3 extra
    // attempts gives 11.
    EXPECT_EQ(controller->attemptBudget(), 11);
    EXPECT_EQ(engine->openedUrls(), QStringList{kPrimary});
    EXPECT_TRUE(state().buffering);
    EXPECT_TRUE(state().isLive);
}

TEST_F(PlayerControllerTest, TrackChoiceKeysAndTheSharedFallback)
{
    struct Case {
        const char* label;
        StreamType type;
        std::optional<QString> seriesId;
        QStringList expectedReads;
    };
    // The item's own key is read first and the shared one after it. A series with an empty series
    // id falls back to a key made from the stream id, and live channels read nothing at all.
    const std::vector<Case> cases = {
        {"an episode of a series", StreamType::series, u"123"_qs, {u"series:123"_qs, lastTrackChoiceKey}},
        {"a movie", StreamType::movie, std::nullopt, {u"movie:77"_qs, lastTrackChoiceKey}},
        {"an episode without a series id", StreamType::series, u""_qs, {u"movie:77"_qs, lastTrackChoiceKey}},
        {"a live channel", StreamType::live, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // One controller serves all the cases and the list of reads keeps growing, so it is
        // emptied before each open.
        parts.choices->reads.clear();
        PlayerOpenRequest request = liveRequest();
        request.streamId = u"77"_qs;
        request.streamType = c.type;
        request.seriesId = c.seriesId;
        runTask(controller->open(request));
        EXPECT_EQ(parts.choices->reads, c.expectedReads) << c.label;
    }

    // A stored qualifier alone says nothing, so the shared choice is used.
    const TrackChoice shared{u"de"_qs, std::nullopt, u""_qs, false};
    parts.choices->choices.insert(u"movie:77"_qs, TrackChoice{std::nullopt, std::nullopt, u"sdh"_qs, false});
    parts.choices->choices.insert(lastTrackChoiceKey, shared);
    PlayerOpenRequest movie = liveRequest();
    movie.streamId = u"77"_qs;
    movie.streamType = StreamType::movie;
    runTask(controller->open(movie));
    EXPECT_EQ(controller->trackChoiceKey(), std::optional<QString>(u"movie:77"_qs));
    EXPECT_EQ(controller->trackChoice(), std::optional<TrackChoice>(shared));

    // The item's own choice wins; a failed load counts as no choice.
    const TrackChoice own{std::nullopt, u"tr"_qs, u"forced"_qs, false};
    parts.choices->choices.insert(u"movie:77"_qs, own);
    runTask(controller->open(movie));
    EXPECT_EQ(controller->trackChoice(), std::optional<TrackChoice>(own));
    parts.choices->failing = {u"movie:77"_qs, lastTrackChoiceKey};
    runTask(controller->open(movie));
    // The previous open had found a choice, so this also shows that an old choice does not linger
    // when loading fails.
    EXPECT_EQ(controller->trackChoice(), std::nullopt);
}

TEST_F(PlayerControllerTest, SendsWatchStartAndOneLatencyPerOpen)
{
    PlayerOpenRequest movie = liveRequest();
    movie.streamType = StreamType::series;
    movie.seriesId = u"9"_qs;
    movie.resumePosition = Micros(9'900'000);
    runTask(controller->open(movie));
    ASSERT_EQ(eventsNamed(u"watch_start"_qs).size(), 1);
    const AnalyticsParams start = eventsNamed(u"watch_start"_qs).first().parameters;
    EXPECT_EQ(start.value(u"content_type"_qs), u"series"_qs);
    EXPECT_EQ(start.value(u"stream_id"_qs), u"1"_qs);
    EXPECT_EQ(start.value(u"series_id"_qs), u"9"_qs);
    EXPECT_EQ(start.value(u"resume"_qs), true);
    // An item that is not live is sought to its resume point at once.
    EXPECT_EQ(engine->seeks, QList<Micros>{Micros(9'900'000)});

    // Puts a known 1500 ms between the open and the first picture, which is the latency expected
    // below.
    advance(1500ms);
    Q_EMIT engine->videoWidthChanged(320);
    // The same width reported again must not send a second latency event.
    Q_EMIT engine->videoWidthChanged(320);
    ASSERT_EQ(eventsNamed(u"playback_start_latency"_qs).size(), 1);
    const AnalyticsParams latency = eventsNamed(u"playback_start_latency"_qs).first().parameters;
    EXPECT_EQ(latency.value(u"latency_ms"_qs).toLongLong(), 1500);
    EXPECT_EQ(latency.value(u"success"_qs), true);
    EXPECT_FALSE(controller->isAwaitingStart());

    // Errors once playback runs are logged only.
    LogCapture log;
    Q_EMIT engine->errorOccurred(u"ffmpeg: http: HTTP error 404 Not Found"_qs);
    // Ten seconds is longer than the longest retry wait of 5000 ms, so a retry would have shown up
    // as a second open.
    advance(10s);
    EXPECT_EQ(engine->opens.size(), 1);
    // The logged text is the scrubbed one, hence the lower case after the prefix.
    EXPECT_EQ(log.linesContaining(u"Player error: ffmpeg: http: http error 404 not found"_qs).size(), 1);

    // A restart reports no latency.
    runTask(controller->restartCurrent());
    Q_EMIT engine->videoWidthChanged(320);
    EXPECT_EQ(eventsNamed(u"playback_start_latency"_qs).size(), 1);
}

TEST_F(PlayerControllerTest, DecoderFailuresRetryTheSameAddressWithoutHardwareDecoding)
{
    runTask(controller->open(liveRequest({kFallback})));
    Q_EMIT engine->errorOccurred(u"Could not open codec h264_vaapi"_qs);
    // The first retry waits 200 ms; nothing may be opened one millisecond earlier.
    advance(199ms);
    EXPECT_EQ(engine->opens.size(), 1);
    advance(1ms);
    ASSERT_EQ(engine->opens.size(), 2);
    EXPECT_EQ(engine->openedUrls(), (QStringList{kPrimary, kPrimary}));
    EXPECT_EQ(engine->hwdecPerAttempt(), (QStringList{u"auto"_qs, u"no"_qs}));
    EXPECT_EQ(state().retryAttempt, 1);
    // The total shown is the 8 rungs of the ladder, without the 3 extra attempts that the budget
    // allows.
    EXPECT_EQ(state().retryTotal, 8);

    // A missing address moves to the next one, with hardware decoding again.
    Q_EMIT engine->errorOccurred(u"ffmpeg: http: HTTP error 404 Not Found"_qs);
    advance(200ms);
    EXPECT_EQ(engine->openedUrls(), (QStringList{kPrimary, kPrimary, kFallback}));
    EXPECT_EQ(engine->hwdecPerAttempt().last(), u"auto"_qs);
    EXPECT_EQ(controller->ladder(), (OpenCandidate{1, 0, true}));

    // Every rung of the first user agent is used: the second one follows,
    // then the open fails with the classified message.
    Q_EMIT engine->errorOccurred(u"ffmpeg: http: HTTP error 404 Not Found"_qs);
    // The failed rung was the second address with hardware decoding. A 404 does not depend on the
    // decoder, so the rung without it is skipped and the next user agent starts again at the first
    // address.
    advance(200ms);
    EXPECT_EQ(controller->ladder(), (OpenCandidate{0, 1, true}));
    // The user agent is read as the first option of the set, so this check relies on the order in
    // which options are applied. The same text must also appear in the request headers.
    EXPECT_EQ(std::get<QString>(engine->optionSets.last().first().value), u"VLC/3.0.21 LibVLC/3.0.21"_qs);
    EXPECT_EQ(engine->opens.last().headers, mediaRequestHeaders(u"VLC/3.0.21 LibVLC/3.0.21"_qs, {}));
    Q_EMIT engine->errorOccurred(u"ffmpeg: http: HTTP error 404 Not Found"_qs);
    advance(200ms);
    EXPECT_EQ(controller->ladder(), (OpenCandidate{1, 1, true}));
    Q_EMIT engine->errorOccurred(u"ffmpeg: http: HTTP error 404 Not Found"_qs);
    advance(200ms);
    // Five opens and not eight: only the decoder failure led to a rung without hardware decoding,
    // and the 404s passed over the other three.
    EXPECT_EQ(engine->opens.size(), 5);
    EXPECT_EQ(state().errorMessage, u"This stream is not available from the provider right now."_qs);
    EXPECT_FALSE(state().buffering);
    EXPECT_EQ(state().retryAttempt, 0);
    ASSERT_EQ(eventsNamed(u"watch_error"_qs).size(), 1);
    EXPECT_EQ(parameterOf(u"watch_error"_qs, u"reason"_qs), QVariantList{u"content_unavailable"_qs});
    // A failed open reports its latency event too, marked as unsuccessful.
    EXPECT_EQ(parameterOf(u"playback_start_latency"_qs, u"success"_qs), QVariantList{false});
}

TEST_F(PlayerControllerTest, APictureAfterAnErrorEndsTheRetryThatWaits)
{
    // A hardware decoder probe complains, then the picture arrives before
    // the retry's wait is over: the attempt that plays is kept.
    runTask(controller->open(liveRequest({kFallback})));
    Q_EMIT engine->errorOccurred(u"vaapi: libva: vaGetDriverNameByIndex() failed"_qs);
    // Half of the 200 ms wait, so the retry is still pending when the picture arrives.
    advance(100ms);
    Q_EMIT engine->videoWidthChanged(1280);
    advance(10s);
    EXPECT_EQ(engine->openedUrls(), QStringList{kPrimary});
    EXPECT_EQ(state().retryAttempt, 0);
    EXPECT_TRUE(state().errorMessage.isEmpty());
}

TEST_F(PlayerControllerTest, AnErrorOfTheMediaBeingReplacedIsNotCountedAgainstTheNextAttempt)
{
    runTask(controller->open(liveRequest()));
    Q_EMIT engine->videoWidthChanged(320);
    ASSERT_FALSE(controller->isAwaitingStart());
    // The channel that plays still reports while the next one is prepared.
    engine->duringOptions = [this] { Q_EMIT engine->errorOccurred(u"ffmpeg: http: HTTP error 404 Not Found"_qs); };
    PlayerOpenRequest next = liveRequest();
    next.primaryUrl = u"http://panel.example/live/user/secret/2.ts"_qs;
    next.streamId = u"2"_qs;
    LogCapture log;
    runTask(controller->open(next));
    engine->duringOptions = nullptr;
    // Well past the 200 ms of a first retry, so a wrongly counted error would have led to a third
    // open.
    advance(1s);
    EXPECT_EQ(log.linesContaining(u"Player error: "_qs).size(), 1);
    EXPECT_EQ(engine->openedUrls(), (QStringList{kPrimary, next.primaryUrl}));
    // The late error was logged once but left the new open untouched: no attempt used, the ladder
    // on its first rung and the start still awaited.
    EXPECT_EQ(controller->attempts(), 0);
    EXPECT_EQ(controller->ladder(), (OpenCandidate{0, 0, true}));
    EXPECT_TRUE(controller->isAwaitingStart());
    EXPECT_EQ(state().retryAttempt, 0);
}

TEST_F(PlayerControllerTest, RateLimitedRetriesAndTheAttemptBudget)
{
    runTask(controller->open(liveRequest()));
    const QString busy = u"ffmpeg: http: HTTP error 429 Too Many Requests"_qs;
    QList<int> shownAttempts;
    // Three waits of two seconds on the same rung, a move to the next rung,
    // three more waits: the eighth attempt is past the budget of 1 x 4 + 3.
    const std::vector<std::chrono::milliseconds> waits = {2000ms, 2000ms, 2000ms, 200ms, 2000ms, 2000ms, 2000ms};
    for (const auto wait : waits) {
        const qsizetype opened = engine->opens.size();
        Q_EMIT engine->errorOccurred(busy);
        // Stops just short of each wait to show that the retry comes neither early nor late.
        advance(wait - 1ms);
        EXPECT_EQ(engine->opens.size(), opened);
        advance(1ms);
        ASSERT_EQ(engine->opens.size(), opened + 1);
        shownAttempts.append(state().retryAttempt);
        EXPECT_EQ(state().retryTotal, 4);
    }
    // The number shown is held at the total of 4 although attempts go on to 7, so a viewer never
    // sees "5 of 4".
    EXPECT_EQ(shownAttempts, (QList<int>{1, 2, 3, 4, 4, 4, 4}));
    // Each rung is opened four times, once on arrival and three times after a wait.
    EXPECT_EQ(engine->hwdecPerAttempt(), (QStringList{u"auto"_qs, u"auto"_qs, u"auto"_qs, u"auto"_qs, u"no"_qs, u"no"_qs, u"no"_qs, u"no"_qs}));
    Q_EMIT engine->errorOccurred(busy);
    // No time is advanced here: the eighth error exceeds the budget of 7, so the open fails
    // without another wait.
    settle();
    EXPECT_EQ(controller->attempts(), 8);
    EXPECT_EQ(state().errorMessage, parts.translator->t(u"player_error_playback_failed"_qs));
    EXPECT_EQ(parameterOf(u"watch_error"_qs, u"reason"_qs), QVariantList{u"playback_failed"_qs});
    EXPECT_EQ(engine->stops, 9);
}

TEST_F(PlayerControllerTest, RetryAfterInTheErrorTextSetsTheWait)
{
    runTask(controller->open(liveRequest()));
    // The wait stays at exactly 3000 ms for all three retries, where the same error without the
    // header would wait 2000.
    for (int retry = 0; retry < 3; ++retry) {
        const qsizetype opened = engine->opens.size();
        Q_EMIT engine->errorOccurred(u"HTTP error 429 Too Many Requests, Retry-After: 3"_qs);
        advance(2999ms);
        EXPECT_EQ(engine->opens.size(), opened);
        advance(1ms);
        EXPECT_EQ(engine->opens.size(), opened + 1);
    }
    // After three waits on the same rung the ladder moves on at once.
    Q_EMIT engine->errorOccurred(u"HTTP error 429 Too Many Requests, Retry-After: 3"_qs);
    // Only 200 ms pass, far less than the 3 s in the text, so the open seen next comes from the
    // move to another rung, which does not use the header.
    advance(200ms);
    EXPECT_EQ(engine->hwdecPerAttempt().last(), u"no"_qs);
}

TEST_F(PlayerControllerTest, ANewOpenEndsTheRetryWaitOfTheOldOneSilently)
{
    runTask(controller->open(liveRequest()));
    Q_EMIT engine->errorOccurred(u"HTTP error 429 Too Many Requests"_qs);
    // Halfway through the two second wait that the 429 started.
    advance(1s);
    PlayerOpenRequest next = liveRequest();
    next.primaryUrl = u"http://panel.example/live/user/secret/2.ts"_qs;
    next.streamId = u"2"_qs;
    runTask(controller->open(next));
    Q_EMIT engine->videoWidthChanged(320);
    advance(30s);
    // The old address appears once: its pending retry neither opened it again nor replaced the new
    // stream.
    EXPECT_EQ(engine->openedUrls(), (QStringList{kPrimary, next.primaryUrl}));
    EXPECT_TRUE(state().errorMessage.isEmpty());
    EXPECT_TRUE(state().buffering);
    EXPECT_EQ(state().retryAttempt, 0);
    EXPECT_TRUE(eventsNamed(u"watch_error"_qs).isEmpty());

    // Close during a wait ends it the same way.
    Q_EMIT engine->errorOccurred(u"HTTP error 429 Too Many Requests"_qs);
    controller->close();
    advance(30s);
    EXPECT_EQ(engine->opens.size(), 2);
}

TEST_F(PlayerControllerTest, RefusedOpensAreLoggedWithoutTheirAddress)
{
    LogCapture log;
    // The fake engine turns down one open, so the failure comes from the open call itself and not
    // from an error signal.
    engine->refuseOpens = 1;
    runTask(controller->open(liveRequest({kFallback})));
    ASSERT_EQ(log.linesContaining(u"Failed to open stream: "_qs).size(), 1);
    EXPECT_FALSE(log.lines().join(u'\n').contains(u"secret"_qs));
    advance(200ms);
    // The loop goes on with "open failed": the same address without hardware decoding.
    EXPECT_EQ(engine->openedUrls(), QStringList{kPrimary});
    // Options are set before each open, so two sets are recorded although the refused open left no
    // address in the list above.
    EXPECT_EQ(engine->hwdecPerAttempt(), (QStringList{u"auto"_qs, u"no"_qs}));

    // One message that names the address and one benign decoder message: the first may be logged
    // only without its address, the second not at all.
    Q_EMIT engine->errorOccurred(u"Failed to open "_qs + kPrimary + u"."_qs);
    Q_EMIT engine->errorOccurred(u"h264: non-existing PPS 0 referenced"_qs);
    const QString logged = log.lines().join(u'\n');
    EXPECT_FALSE(logged.contains(u"secret"_qs));
    EXPECT_FALSE(logged.contains(u"PPS"_qs, Qt::CaseInsensitive));
}

TEST_F(PlayerControllerTest, AnOpenWithoutACandidateLeftFails)
{
    runTask(controller->open(liveRequest()));
    // Called directly, without walking the ladder, to check that the class of the text picks both
    // the message shown and the reason reported.
    controller->failClassified(u"tcp: Connection refused"_qs);
    EXPECT_EQ(state().errorMessage, parts.translator->t(u"player_error_transient_network"_qs));
    EXPECT_EQ(parameterOf(u"watch_error"_qs, u"reason"_qs), QVariantList{u"transient_network"_qs});
    // Here the caller supplies both: the text is shown as given and the code alone decides the
    // reason.
    controller->setError(u"gone"_qs, PlayerFailureCode::sourceUnavailable);
    EXPECT_EQ(eventsNamed(u"watch_error"_qs).last().parameters.value(u"reason"_qs), u"source_unavailable"_qs);
    EXPECT_EQ(state().errorMessage, u"gone"_qs);
}

} // namespace
} // namespace tavelin

/*
 * Runs the player on a real libmpv with null outputs against a scripted HTTP server, and checks
 * the requests that arrive, the state or errors reported and the threads left over. A typical test
 * scripts the server, builds an engine, opens an address through a controller or on the engine
 * itself, and waits for a condition, because libmpv works on threads of its own. Listeners are
 * connected before the open so that early signals are not missed. Teardown goes on after dispose()
 * or close() returns, so the fixture waits for it when a test ends.
 */
#include "app/player/engine/engine_options.h"
#include "app/player/engine/media_player_factory.h"
#include "app/player/engine/mpv_core.h"
#include "app/player/engine/mpv_engine.h"
#include "app/player/engine/playback_failure.h"
#include "app/player/engine/player_controller.h"
#include "app/player/engine/player_item_opener.h"
#include "app/providers/streams/stream_source_builder.h"
#include "platform/mpv/mpv_library.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/refusing_port.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/test_media.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::ControllerParts;
using testing::RecordedRequest;
using testing::RefusingPort;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;
using testing::TestMedia;
using testing::runTask;
using testing::waitUntil;

// mpv's null outputs take pictures and sound and throw them away, so decoding runs for real on a
// machine without a screen or a sound device.
const MpvCoreConfig kHeadless{u"null"_qs, u"null"_qs};

// Threads of libmpv (and of the decoders it starts, which take its names).
int mpvThreadCount()
{
    int count = 0;
    // On Linux each entry here is one thread of this process, and its comm file holds the thread's
    // name. A thread that ends between the listing and the open is simply not counted.
    for (const QString& task : QDir(u"/proc/self/task"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/"_qs + task + u"/comm"_qs);
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("mpv/")) ++count;
    }
    return count;
}

ScriptedResponse mediaFile(const QString& path, const QByteArray& type = "video/mp4")
{
    return ScriptedResponse::text(TestMedia::read(path), 200, type);
}

// The server is a member, so each test starts with no scripted answers and an empty request list,
// and request counts can be compared exactly.
class MpvEngineTest : public ::testing::Test {
protected:
    ScriptedHttpServer server;

    void SetUp() override { ASSERT_TRUE(server.listen()); }
    // Keeps the mpv threads of one test out of the next, and pins a teardown that hangs on the
    // test that caused it.
    void TearDown() override { EXPECT_TRUE(waitForMpvTeardowns(20s)); }

    QString url(const QString& path) const { return server.baseUrl() + path; }
    // Matches the whole path and keeps the order of arrival. One playback may ask for the same
    // file more than once, as ffmpeg can open a new connection to seek, so callers that expect
    // success check for at least one request, not for an exact number.
    QList<RecordedRequest> requestsFor(const QByteArray& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests()) {
            if (request.path == path) found.append(request);
        }
        return found;
    }
};

TEST_F(MpvEngineTest, PlaysAClipToTheEndSendingTheItemsHeaders)
{
    server.on("/clip.mp4", mediaFile(TestMedia::mp4(5)));
    ControllerParts parts{createMediaPlayer(false, kHeadless), systemScheduler(), systemClock()};
    auto controller = testing::makeController(parts);
    QList<PlaybackState> states;
    // Copies each state as it comes. Buffering can be over before waitUntil() looks, so the order
    // of the phases can only be proved from this record.
    QObject::connect(controller.get(), &StateHolderBase::stateChanged, [&] { states.append(controller->state()); });

    PlayerOpenRequest request;
    request.primaryUrl = url(u"/clip.mp4"_qs);
    // X-Token holds a comma and a backslash that must arrive unchanged. X-Drop has nothing left
    // after cleaning. X-Line tries to begin a second header from its value, and the last entry
    // tries the same from its name.
    request.headers = {{u"Referer"_qs, u"http://ref.example/page"_qs}, {u"X-Token"_qs, u"a,b\\c"_qs}, {u"X-Drop"_qs, u"\r\n"_qs},
        {u"X-Line"_qs, u"v\r\nX-Evil: 1"_qs}, {u"X-Bad\r\nX-Evil"_qs, u"2"_qs}};
    request.preferredLanguage = u"en"_qs;
    request.streamId = u"7"_qs;
    request.streamType = StreamType::movie;
    testing::LogCapture log;
    runTask(controller->open(request));
    ASSERT_TRUE(waitUntil([&] { return controller->state().completed; }, 30s));
    EXPECT_TRUE(log.linesContaining(u"Player error"_qs).isEmpty()) << log.lines().join(u'\n').toStdString();

    // Gives -1 when no state matches. Only buffering needs its own check for that: once it is 0 or
    // more, a missing playing or completed state breaks the chain buffering < playing < completed
    // by itself.
    const auto firstIndex = [&](auto predicate) {
        for (qsizetype i = 0; i < states.size(); ++i) {
            if (predicate(states.at(i))) return i;
        }
        return qsizetype(-1);
    };
    const qsizetype buffering = firstIndex([](const PlaybackState& s) { return s.buffering; });
    const qsizetype playing = firstIndex([](const PlaybackState& s) { return s.playing && !s.buffering; });
    const qsizetype completed = firstIndex([](const PlaybackState& s) { return s.completed; });
    ASSERT_GE(buffering, 0);
    EXPECT_LT(buffering, playing);
    EXPECT_LT(playing, completed);
    // Times are in microseconds, so 5'000'000 is the five-second clip, with a tenth of a second
    // allowed either way. The position may stop a little short, because the last report can come
    // before the very end.
    EXPECT_NEAR(controller->state().duration.count(), 5'000'000, 100'000);
    EXPECT_GT(controller->state().position.count(), 4'500'000);
    EXPECT_FALSE(controller->isAwaitingStart());
    EXPECT_TRUE(controller->state().errorMessage.isEmpty());
    const QList<MediaTrack> pseudo{MediaTrack::autoTrack(), MediaTrack::noTrack()};
    // The auto and no entries are counted along with the clip's one real track, which makes 3.
    EXPECT_EQ(controller->state().tracks.video.size(), 3);
    EXPECT_EQ(controller->state().tracks.audio.size(), 3);

    const QList<RecordedRequest> requests = requestsFor("/clip.mp4");
    ASSERT_FALSE(requests.isEmpty());
    // Every request is checked, not just the first, because headers could be lost when ffmpeg
    // reconnects.
    for (const RecordedRequest& seen : requests) {
        EXPECT_EQ(seen.header("User-Agent"), "Firefox/140.0");
        EXPECT_EQ(seen.header("Referer"), "http://ref.example/page");
        EXPECT_EQ(seen.header("X-Token"), "a,b\\c");
        EXPECT_EQ(seen.header("Accept"), "*/*");
        EXPECT_EQ(seen.header("Connection"), "keep-alive");
        EXPECT_FALSE(seen.hasHeader("X-Drop"));
        // Provider input never starts a header line of its own.
        EXPECT_EQ(seen.header("X-Line"), "vX-Evil: 1");
        EXPECT_FALSE(seen.hasHeader("X-Evil"));
        EXPECT_FALSE(seen.hasHeader("X-Bad"));
        // Referer reaches mpv twice, as the referrer option and within the header fields. Counting
        // it shows that the server still gets a single copy.
        int referers = 0;
        for (const auto& [name, value] : seen.headers) {
            if (name.compare("Referer", Qt::CaseInsensitive) == 0) ++referers;
            // A name that starts with a percent sign would mean that mpv's %n% quoting of strings
            // had gone out as plain text.
            EXPECT_FALSE(name.startsWith('%') || name == "b") << name.constData();
        }
        EXPECT_EQ(referers, 1);
    }
    controller->close();
}

// The text of an option as mpv reads it back, in the form we set it.
QVariant normalised(const QVariant& value)
{
    // Gives 30.0 back as "30", the way the option list writes it. QString::number() keeps six
    // significant digits, so a double of 5000000 would turn into "5e+06"; this form suits small
    // values only.
    if (value.typeId() == QMetaType::Double) return QString::number(value.toDouble());
    if (value.typeId() == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) parts.append(it.key() + u'=' + it.value().toString());
        // keyValues() sorts its side too, so the order in which the keys were written does not
        // matter.
        parts.sort();
        return parts;
    }
    if (value.typeId() == QMetaType::QVariantList) return value.toStringList();
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? u"yes"_qs : u"no"_qs;
    return value.toString();
}

// "k=v,k=[a,b]" as sorted "k=v" entries, brackets dropped.
QStringList keyValues(const QString& text)
{
    QStringList parts;
    QString current;
    int depth = 0;
    for (QChar c : text) {
        // Only a comma outside brackets ends an entry: "a=1,b=[x,y]" gives "a=1" and "b=x,y".
        // Without the depth count, the protocol whitelist would fall apart into many entries.
        if (c == u'[') ++depth;
        else if (c == u']') --depth;
        else if (c == u',' && depth == 0) {
            parts.append(current);
            current.clear();
        } else current.append(c);
    }
    // The last entry has no comma after it, so it is still waiting in current.
    parts.append(current);
    parts.sort();
    return parts;
}

TEST_F(MpvEngineTest, APlayerAskedForWhileLibmpvLoadsWaitsForItAndPlays)
{
    server.on("/clip.mp4", mediaFile(TestMedia::mp4(1)));
    // As right after the first frame: the load has begun and not ended.
    programMpvLibrary().start();
    ControllerParts parts{createMediaPlayer(false, kHeadless), systemScheduler(), systemClock()};
    // qobject_cast gives null for any other kind of engine, so this shows that a load still under
    // way is not mistaken for a missing library.
    ASSERT_NE(qobject_cast<MpvEngine*>(parts.engine.get()), nullptr);
    auto controller = testing::makeController(parts);
    PlayerOpenRequest request;
    request.primaryUrl = url(u"/clip.mp4"_qs);
    runTask(controller->open(request));
    EXPECT_TRUE(waitUntil([&] { return controller->state().completed; }, 30s));
    EXPECT_TRUE(controller->state().errorMessage.isEmpty()) << controller->state().errorMessage.toStdString();
}

TEST_F(MpvEngineTest, WithoutLibmpvThePlayerSaysSoOnceAndTriesNothingElse)
{
    server.on("/clip.mp4", mediaFile(TestMedia::mp4(1)));
    const MpvLibraryFiles installed;
    // Only the libmpv name is wrong. The avutil name is the installed one, which leaves a single
    // reason for the failure.
    ControllerParts parts{
        createMediaPlayer(false, kHeadless, MpvLibrary::load({u"libmpv-missing.so.2"_qs, installed.avutil})), systemScheduler(), systemClock()};
    auto controller = testing::makeController(parts);
    testing::LogCapture log;
    PlayerOpenRequest request;
    request.primaryUrl = url(u"/clip.mp4"_qs);
    // The fallback is there to be left alone. A library that does not load would fail for any
    // address, so going down the list would only repeat the same error.
    request.fallbackUrls = {url(u"/other.mp4"_qs)};
    runTask(controller->open(request));
    ASSERT_TRUE(waitUntil([&] { return !controller->state().errorMessage.isEmpty(); }, 10s));
    EXPECT_EQ(controller->state().errorMessage, parts.translator->t(u"player_error_engine_unavailable"_qs));
    // Should the key have no translation and come back as it is, the comparison above would still
    // hold. This one would not.
    EXPECT_NE(controller->state().errorMessage, u"player_error_engine_unavailable"_qs);
    EXPECT_FALSE(controller->state().buffering);
    const QStringList failures = log.linesContaining(u"Failed to open stream"_qs);
    ASSERT_EQ(failures.size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(failures.first().contains(u"libmpv-missing.so.2"_qs)) << failures.first().toStdString();
    // The failure comes before any network traffic, for the primary address as well as for the
    // fallback.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MpvEngineTest, EveryAppliedOptionReadsBack)
{
    auto engine = createMediaPlayer(false, kHeadless);
    // Both passes use the same engine, so the second one also shows that options already set to
    // live values move on to the on-demand ones.
    for (const bool live : {true, false}) {
        EngineAttempt attempt;
        attempt.headers = {{u"Referer"_qs, u"http://ref.example/"_qs}, {u"X-Token"_qs, u"a,b"_qs}};
        // Tied to live so that the two passes cover both values of hwdec, no and auto.
        attempt.hardwareDecoding = !live;
        attempt.live = live;
        attempt.preferredLanguage = u"de"_qs;
        attempt.userAgent = userAgentForIndex(1);
        attempt.url = url(u"/x.m3u8"_qs);
        const EngineOptions options = engineOptionsFor(attempt);
        runTask(applyEngineOptions(*engine, attempt));
        for (const EngineOption& option : options) {
            const std::optional<QVariant> read = engine->readProperty(option.name);
            ASSERT_TRUE(read) << option.name.toStdString();
            // The right comparison depends on the type mpv reads back. Header fields are lists on
            // both sides. slang is set as text but read as a list, so it is joined again. The two
            // options ending in -lavf-o are read as maps and compared key by key, and the rest as
            // plain text.
            if (std::holds_alternative<QStringList>(option.value)) {
                EXPECT_EQ(normalised(*read), QVariant(std::get<QStringList>(option.value))) << option.name.toStdString();
            } else if (read->typeId() == QMetaType::QVariantList) {
                // A list option set from its text form.
                EXPECT_EQ(read->toStringList().join(u','), std::get<QString>(option.value)) << option.name.toStdString();
            } else if (option.name.endsWith(u"-lavf-o"_qs)) {
                EXPECT_EQ(normalised(*read), QVariant(keyValues(std::get<QString>(option.value)))) << option.name.toStdString();
            } else {
                EXPECT_EQ(normalised(*read), QVariant(std::get<QString>(option.value))) << option.name.toStdString();
            }
        }
    }
    // None of these three is in the list of a live attempt, yet they must hold after both passes.
    // 33554432 is 32 * 1024 * 1024 bytes.
    EXPECT_EQ(normalised(*engine->readProperty(u"demuxer-max-bytes"_qs)), QVariant(u"33554432"_qs));
    EXPECT_EQ(normalised(*engine->readProperty(u"title"_qs)), QVariant(u"Tavelin"_qs));
    EXPECT_EQ(normalised(*engine->readProperty(u"ytdl"_qs)), QVariant(u"no"_qs));
    engine->dispose();
    // After dispose() the two calls differ: setting options throws from the task, while reading a
    // property quietly gives no value.
    EXPECT_THROW(runTask(engine->setOptions({{u"hwdec"_qs, u"no"_qs}})), EngineError);
    EXPECT_EQ(engine->readProperty(u"hwdec"_qs), std::nullopt);
}

TEST_F(MpvEngineTest, ErrorTextsOfRealFailuresClassify)
{
    const RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString refused = u"http://127.0.0.1:"_qs + QString::number(closed.port()) + u"/live.ts"_qs;
    server.on("/missing.ts", ScriptedResponse::statusOnly(404));
    server.on("/forbidden.ts", ScriptedResponse::statusOnly(403));
    QByteArray garbage(64 * 1024, '\0');
    // A fixed formula keeps the bytes the same on every run. They begin 13, 151, 38 and form no
    // transport stream, although the content type promises one.
    for (qsizetype i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
    server.on("/garbage.ts", ScriptedResponse::text(garbage, 200, "video/mp2t"));
    ScriptedResponse stall = ScriptedResponse::text(QByteArray(1 << 20, 'x'), 200, "video/mp2t");
    // Holds the body back from its first byte, so the load is ended by the network timeout and not
    // by the end of the data.
    stall.stallAfter = 0;
    server.on("/stall.ts", stall);

    struct Case {
        const char* label;
        QString url;
        PlaybackFailureClass expected;
    };
    const std::vector<Case> cases = {
        {"refused", refused, PlaybackFailureClass::transientNetwork},
        {"404", url(u"/missing.ts"_qs), PlaybackFailureClass::contentUnavailable},
        {"403", url(u"/forbidden.ts"_qs), PlaybackFailureClass::credentialsRejected},
        {"garbage", url(u"/garbage.ts"_qs), PlaybackFailureClass::contentUnavailable},
        {"stall", url(u"/stall.ts"_qs), PlaybackFailureClass::transientNetwork},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so that an error arriving late from one address cannot be
        // counted for the next.
        auto engine = createMediaPlayer(false, kHeadless);
        QStringList errors;
        QObject::connect(engine.get(), &MediaEngine::errorOccurred, [&](const QString& text) { errors.append(text); });
        EngineAttempt attempt;
        attempt.live = true;
        attempt.userAgent = userAgentForIndex(0);
        attempt.url = c.url;
        EngineOptions options = engineOptionsFor(attempt);
        // The list already holds a network-timeout of 30 for live, longer than the wait of 20
        // seconds below. The later entry is applied last and wins, so the stall shows up after
        // about a second.
        options.append({u"network-timeout"_qs, u"1"_qs});
        runTask(engine->setOptions(options));
        // Opens on the engine itself. A controller would answer the failure with retries, and the
        // plain error text is what matters here.
        runTask(engine->open(c.url, mediaRequestHeaders(attempt.userAgent, {})));
        ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }, 20s)) << c.label;
        // Classification works on the scrubbed text, so taking the address out must leave the
        // words that tell a 403 from a 404 or a refused connection.
        const QString scrubbed = scrubErrorText(errors.first());
        EXPECT_EQ(classifyError(scrubbed), c.expected) << c.label << ": " << errors.first().toStdString();
        EXPECT_FALSE(scrubbed.contains(u"127.0.0.1:"_qs + QString::number(server.port()))) << c.label;
        // The next case starts while this core is still being torn down.
        engine->dispose();
    }
}

TEST_F(MpvEngineTest, WhyALoadFailedIsKeptWhenTheUiThreadReadsItsStartLate)
{
    const RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString refused = u"http://127.0.0.1:"_qs + QString::number(closed.port()) + u"/live.ts"_qs;
    auto engine = createMediaPlayer(false, kHeadless);
    QStringList errors;
    QObject::connect(engine.get(), &MediaEngine::errorOccurred, [&](const QString& text) { errors.append(text); });

    // The UI thread is busy right after the load is on its way, as after a
    // heavy frame: mpv starts the load and ffmpeg is refused meanwhile, so
    // the engine reads the start only after ffmpeg's line.
    const auto openThenStayBusy = [&]() -> QCoro::Task<> {
        co_await engine->open(refused, {});
        // Has to block the thread. An awaited delay would let the event loop run, the engine would
        // read the start in time, and the case under test would not come about.
        std::this_thread::sleep_for(500ms);
    };
    runTask(openThenStayBusy());
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }, 20s));
    // ffmpeg's refused connection, before mpv's own words for the end.
    EXPECT_EQ(classifyError(scrubErrorText(errors.first())), PlaybackFailureClass::transientNetwork)
        << errors.join(u'\n').toStdString();
    engine->dispose();
}

TEST_F(MpvEngineTest, EveryPlayerHearsFfmpegWhileAnotherExistsOrGoes)
{
    // libmpv gives ffmpeg's messages to the first core only: a player made
    // while an older one lives (or is still being torn down) would lose the
    // HTTP status of its failures.
    server.on("/missing.ts", ScriptedResponse::statusOnly(404));
    // Despite its name, older is made before oldest. oldest goes straight into teardown, so newer
    // is created while one core is alive and another may still be on its way out.
    auto older = createMediaPlayer(false, kHeadless);
    auto oldest = createMediaPlayer(false, kHeadless);
    oldest->dispose();
    const auto firstError = [&](MediaEngine& engine) {
        QStringList errors;
        auto connection = QObject::connect(&engine, &MediaEngine::errorOccurred, [&](const QString& text) { errors.append(text); });
        runTask(engine.open(url(u"/missing.ts"_qs), mediaRequestHeaders(userAgentForIndex(0), {})));
        waitUntil([&] { return !errors.isEmpty(); }, 20s);
        // The slot refers to the local list, and the engine outlives this lambda. A later error
        // would otherwise write to a list that is gone.
        QObject::disconnect(connection);
        // value(0) gives an empty string if nothing arrived within the 20 seconds, so the
        // comparison fails in the ordinary way instead of reading past the end.
        return errors.value(0);
    };
    auto newer = createMediaPlayer(false, kHeadless);
    // The later core goes first, as it is the one that would miss ffmpeg's line; the first core
    // must then still hear its own.
    EXPECT_EQ(firstError(*newer), u"ffmpeg: http: HTTP error 404 Not Found"_qs);
    EXPECT_EQ(firstError(*older), u"ffmpeg: http: HTTP error 404 Not Found"_qs);
    older->dispose();
    newer->dispose();
}

// The first core of a run takes ffmpeg's log in libmpv; while a player
// made first is torn down, ffmpeg goes on logging (for the other players)
// and every line must still come to the router, none to stderr.
TEST_F(MpvEngineTest, FfmpegLogsToTheRouterWhileTheFirstPlayerIsTornDown)
{
    // Loads avutil by the name the player uses, so the dynamic linker hands out the same copy, and
    // this av_log goes through the log callback that is set for the whole process.
    void* avutil = dlopen(MpvLibraryFiles{}.avutil.toUtf8().constData(), RTLD_NOW);
    ASSERT_NE(avutil, nullptr) << dlerror();
    using AvLog = void (*)(void*, int, const char*, ...);
    const auto avLog = reinterpret_cast<AvLog>(dlsym(avutil, "av_log"));
    ASSERT_NE(avLog, nullptr);
    // Atomic because the lines are counted on the thread that logs them. It is declared before the
    // registration, whose callback refers to it, and so is destroyed after it.
    std::atomic<int> heard = 0;
    const auto registration = FfmpegLogRouter::add([&](const FfmpegLogLine& line) {
        // Leaves out lines that ffmpeg writes for its own reasons. The router hands over the text
        // without its line break, so "tick\n" is heard as "tick".
        if (line.text == u"tick"_qs) ++heard;
    });

    auto first = createMediaPlayer(false, kHeadless);
    std::atomic<bool> done = false;
    std::atomic<int> logged = 0;
    std::thread ffmpeg([&] {
        while (!done) {
            avLog(nullptr, AV_LOG_WARNING, "tick\n");
            ++logged;
        }
    });
    // The other thread keeps logging through dispose(), the release of the engine and the whole
    // teardown, so a gap in any of these steps would lose lines.
    first->dispose();
    first.reset();
    EXPECT_TRUE(waitForMpvTeardowns(20s));
    done = true;
    // Must come before dlclose(), since the thread calls into that library, and before the
    // comparison, since a line could be heard but not yet added to logged.
    ffmpeg.join();
    dlclose(avutil);
    EXPECT_GT(logged, 0);
    // Equality is the point: a single line that went to stderr would leave heard behind logged.
    EXPECT_EQ(heard, logged);
}

TEST_F(MpvEngineTest, TheLadderMovesPastAMissingAddressToTheNext)
{
    server.on("/missing.mp4", ScriptedResponse::statusOnly(404));
    server.on("/clip.mp4", mediaFile(TestMedia::mp4(5)));
    ControllerParts parts{createMediaPlayer(false, kHeadless), systemScheduler(), systemClock()};
    auto controller = testing::makeController(parts);
    PlayerOpenRequest request;
    request.primaryUrl = url(u"/missing.mp4"_qs);
    request.fallbackUrls = {url(u"/clip.mp4"_qs)};
    request.streamId = u"7"_qs;
    request.streamType = StreamType::movie;
    runTask(controller->open(request));
    ASSERT_TRUE(waitUntil([&] { return !controller->isAwaitingStart(); }, 20s));
    EXPECT_TRUE(controller->state().errorMessage.isEmpty());
    // Index 1 is the first fallback, as the primary address has index 0. Moving on is not a retry,
    // so the retry count stays at 0.
    EXPECT_EQ(controller->ladder(), (OpenCandidate{1, 0, true}));
    EXPECT_EQ(controller->state().retryAttempt, 0);
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().first().path, "/missing.mp4");
    // A 404 is not worth a second try at the same address, so one request has to be enough.
    EXPECT_EQ(requestsFor("/missing.mp4").size(), 1);
    EXPECT_FALSE(requestsFor("/clip.mp4").isEmpty());
    controller->close();
}

TEST_F(MpvEngineTest, ARateLimitedAddressIsTriedThreeTimesMoreThenLeft)
{
    server.on("/busy.mp4", ScriptedResponse::statusOnly(429).withHeader("Retry-After", "3"));
    server.on("/clip.mp4", mediaFile(TestMedia::mp4(5)));
    // The controller gets this scheduler together with its clock, so its waits pass only on
    // advance(). libmpv and the server go on in real time, which is why the test still needs
    // waitUntil().
    auto scheduler = std::make_shared<testing::ManualScheduler>();
    ControllerParts parts{createMediaPlayer(false, kHeadless), scheduler, scheduler->clock()};
    auto controller = testing::makeController(parts);
    PlayerOpenRequest request;
    request.primaryUrl = url(u"/busy.mp4"_qs);
    request.fallbackUrls = {url(u"/clip.mp4"_qs)};
    request.streamId = u"7"_qs;
    request.streamType = StreamType::movie;
    runTask(controller->open(request));
    // In round 1 there has been one failed attempt and one request. After 1999 ms there is still
    // one, and the last millisecond brings the second. Three rounds make four requests in all.
    for (int retry = 1; retry <= 3; ++retry) {
        ASSERT_TRUE(waitUntil([&] { return controller->attempts() == retry; }, 20s)) << retry;
        // mpv does not pass the Retry-After header on, so the wait is the
        // rate-limit floor of two seconds.
        scheduler->advance(1999ms);
        // The condition stays false, so this only runs the event loop for 300 ms of real time,
        // enough for a request sent too early to show up.
        waitUntil([] { return false; }, 300ms);
        EXPECT_EQ(requestsFor("/busy.mp4").size(), retry);
        scheduler->advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return requestsFor("/busy.mp4").size() == retry + 1; }, 20s)) << retry;
    }
    ASSERT_TRUE(waitUntil([&] { return controller->attempts() == 4; }, 20s));
    // The fourth failure ends the retries at this address. Manual time has to move once more
    // before the controller goes on to the next one.
    scheduler->advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return !controller->isAwaitingStart(); }, 20s));
    EXPECT_EQ(requestsFor("/busy.mp4").size(), 4);
    EXPECT_TRUE(controller->state().errorMessage.isEmpty());
    EXPECT_EQ(controller->ladder().urlIndex, 1);
    controller->close();
}

TEST_F(MpvEngineTest, APanelMovieOpensThroughItsStreamSource)
{
    const QByteArray clip = TestMedia::read(TestMedia::mp4(5));
    // Answers 404 to anything outside /movie/, so an address put together in the wrong way cannot
    // play by luck.
    server.onAny([clip](const RecordedRequest& request) {
        return request.path.startsWith("/movie/") ? ScriptedResponse::text(clip, 200, "video/mp4") : ScriptedResponse::statusOnly(404);
    });
    ControllerParts parts{createMediaPlayer(false, kHeadless), systemScheduler(), systemClock()};
    auto controller = testing::makeController(parts);
    auto logger = std::make_shared<AppLogger>();
    auto sources = std::make_shared<GetStreamSource>(
        std::make_shared<StreamSourceBuilder>(nullptr, nullptr, [] { return u"Uncategorized"_qs; }, logger), logger);
    PlayerQueue queue;
    queue.contentType = u"movie"_qs;
    queue.items = {PlayerQueueItem{.id = u"7"_qs, .title = u"Clip"_qs, .containerExtension = u"mp4"_qs, .year = 2026}};
    PlayerItemOpener opener(queue, sources, *controller, parts.translator);
    opener.setAccount(ProviderAccount(u"a1"_qs, u"Panel"_qs, ProviderEndpoint(u"user"_qs, u"pass"_qs, server.baseUrl(), AccountSourceType::xtream),
        Instant::fromMillisecondsSinceEpoch(0), std::nullopt));
    runTask(opener.openItemAt(0));
    ASSERT_TRUE(waitUntil([&] { return !controller->isAwaitingStart(); }, 20s));
    EXPECT_TRUE(controller->state().errorMessage.isEmpty());
    ASSERT_FALSE(server.requests().isEmpty());
    // The path is built from the account's user name and password and the item's id. Checking the
    // beginning only leaves open what follows the id.
    EXPECT_TRUE(server.requests().first().path.startsWith("/movie/user/pass/7")) << server.requests().first().path.constData();
    opener.unmount();
    controller->close();
}

TEST_F(MpvEngineTest, ALiveChannelSendsItsHeadersWithEverySegment)
{
    testing::LiveHlsChannel channel(server, u"news"_qs);
    ControllerParts parts{createMediaPlayer(false, kHeadless), systemScheduler(), systemClock()};
    auto controller = testing::makeController(parts);
    PlayerOpenRequest request;
    request.primaryUrl = channel.playlistUrl();
    // Unlike Referer or X-Token, a User-Agent among the item's headers has to take the place of
    // the default agent, for the playlist as well as for the segments.
    request.headers = {{u"X-Token"_qs, u"t1"_qs}, {u"User-Agent"_qs, u"ProviderBox/2"_qs}};
    request.streamId = u"3"_qs;
    request.streamType = StreamType::live;
    runTask(controller->open(request));
    // Waits for a second segment, so the requests checked below include one made after the first
    // segment was fetched.
    ASSERT_TRUE(waitUntil([&] { return !controller->isAwaitingStart() && channel.segmentRequests() >= 2; }, 20s));
    EXPECT_TRUE(controller->state().isLive);
    EXPECT_TRUE(controller->state().errorMessage.isEmpty());
    for (const RecordedRequest& seen : server.requests()) {
        EXPECT_EQ(seen.header("User-Agent"), "ProviderBox/2") << seen.path.constData();
        EXPECT_EQ(seen.header("X-Token"), "t1") << seen.path.constData();
    }
    controller->close();
}

TEST_F(MpvEngineTest, CloseTwiceLeavesNoMpvThreadBehind)
{
    // The count must start at zero, or threads of an earlier player would be blamed on this one.
    ASSERT_TRUE(waitForMpvTeardowns(20s));
    ASSERT_EQ(mpvThreadCount(), 0);
    server.on("/clip.mp4", mediaFile(TestMedia::mp4(5)));
    ControllerParts parts{createMediaPlayer(false, kHeadless), systemScheduler(), systemClock()};
    auto controller = testing::makeController(parts);
    PlayerOpenRequest request;
    request.primaryUrl = url(u"/clip.mp4"_qs);
    request.streamId = u"7"_qs;
    request.streamType = StreamType::movie;
    runTask(controller->open(request));
    ASSERT_TRUE(waitUntil([&] { return controller->state().playing && !controller->state().buffering; }, 20s));
    // Proves that the count sees mpv's threads at all; otherwise the zero at the end would mean
    // nothing.
    EXPECT_GT(mpvThreadCount(), 0);

    controller->close();
    controller->close();
    // parts still shares the engine, so it is shut down once more after the controller has closed
    // it twice. The repeated calls must do no harm.
    parts.engine->dispose();
    // Taken after closing, to show further down that nothing arriving late from the dying core
    // changes the state.
    const PlaybackState last = controller->state();
    EXPECT_TRUE(waitForMpvTeardowns(20s));
    // The core that holds ffmpeg's log for the run ends last. libmpv's core
    // thread is detached: it may still be leaving when the destroy returns.
    endFfmpegLogKeeper();
    EXPECT_TRUE(waitUntil([] { return mpvThreadCount() == 0; }, 5s)) << mpvThreadCount();
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(controller->state(), last);
    controller.reset();
    parts.engine.reset();
    // Runs the event loop once more with the controller and the engine released, so that a late
    // call to either would come out in this test.
    waitUntil([] { return false; }, 50ms);
}

TEST_F(MpvEngineTest, ARemotePlaylistCannotPlayLocalFiles)
{
    const QString segment = TestMedia::hlsSegments() + u"/seg000.ts"_qs;
    const QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:1.0,\nfile://"
        + segment.toUtf8() + "\n#EXT-X-ENDLIST\n";
    server.on("/remote.m3u8", ScriptedResponse::text(playlist, 200, "application/vnd.apple.mpegurl"));

    // Whether the local segment shows a picture, with the options given.
    const auto showsPicture = [&](const QString& lavfOptions) {
        auto engine = createMediaPlayer(false, kHeadless);
        bool picture = false;
        bool ended = false;
        // The width may be absent, and the test for a value comes before the read. |= keeps an
        // earlier picture even when the width is reset at the end.
        QObject::connect(engine.get(), &MediaEngine::videoWidthChanged, [&](std::optional<int> w) { picture |= w && *w > 0; });
        QObject::connect(engine.get(), &MediaEngine::errorOccurred, [&](const QString&) { ended = true; });
        QObject::connect(engine.get(), &MediaEngine::completedChanged, [&](bool done) { ended |= done; });
        EngineAttempt attempt;
        attempt.userAgent = userAgentForIndex(0);
        attempt.url = url(u"/remote.m3u8"_qs);
        EngineOptions options = engineOptionsFor(attempt);
        // engineOptionsFor() has already put in the form for remote items. This later entry
        // replaces it, so the same address can be played with either form.
        options.append({u"demuxer-lavf-o"_qs, lavfOptions});
        runTask(engine->setOptions(options));
        runTask(engine->open(attempt.url, mediaRequestHeaders(attempt.userAgent, {})));
        // A picture or an end settles the question. If neither comes within 20 seconds, the answer
        // is that no picture was shown.
        waitUntil([&] { return picture || ended; }, 20s);
        engine->dispose();
        return picture;
    };
    // The unsafe form really plays the local file, so the safe one is tested for real.
    EXPECT_TRUE(showsPicture(buildLavfOptions(false, false)));
    EXPECT_FALSE(showsPicture(buildLavfOptions(false, true)));
}

} // namespace
} // namespace tavelin

/*
 * These tests run PlaylistGuideService against a local scripted HTTP server, with a clock and
 * scheduler that move only when a test moves them. A test scripts a response, starts a load
 * through panelGuide() or the playlist calls, drives it with runTask(), and then checks the
 * programmes, the state held for the account, the log lines and the number of requests. They cover
 * wrapped and broken guides, size caps, back-off, background reloads, channel filtering, and a
 * service or account that goes away during a load. State is held per account, so tests that run
 * several cases call forget() between them.
 */
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/guide/xmltv_time.h"
#include "tests/support/gzip_bytes.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/peak_memory.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/end_running_requests.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_http_server.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::endRunningRequests;
using testing::gzipBytes;
using testing::gzipStream;
using testing::LogCapture;
using testing::ManualClock;
using testing::ManualScheduler;
using testing::PeakMemory;
using testing::runTask;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;
using testing::waitUntil;

const QString kAccount = QStringLiteral("account-key");
// The manual clock starts at 2026-01-15 12:00 UTC.
const QByteArray kOnAir = "20260115113000 +0000";
// The default programme runs from 11:30 to 12:30, around the clock's start at 12:00. One that
// starts at kLater begins just as the default one stops.
const QByteArray kLater = "20260115123000 +0000";

// The values are inserted without any escaping, which lets a test put malformed bytes or an
// undefined entity into a title.
QByteArray programme(const QByteArray& channel, const QByteArray& title, const QByteArray& start = kOnAir, const QByteArray& stop = kLater)
{
    return "<programme start=\"" + start + "\" stop=\"" + stop + "\" channel=\"" + channel + "\"><title>" + title + "</title></programme>\n";
}

QByteArray guide(const QByteArray& programmes) { return "<?xml version=\"1.0\"?>\n<tv>\n" + programmes + "</tv>\n"; }

// Built from kOnAir and kLater through the default arguments, so it must stay below them: globals
// of one file that are initialised at run time are initialised from top to bottom.
const QByteArray kGuide = guide(programme("News.One", "Headlines") + programme("sport", "Match"));

// A programme without a title gives an empty string instead of being left out, so the list is as
// long as the programme list.
QList<QString> titles(const QList<EpgProgram>& programmes)
{
    QList<QString> out;
    for (const EpgProgram& programme : programmes) out.append(programme.title.value_or(QString()));
    return out;
}

class XmltvGuideTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
    // listening server.
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    // A guide load that runs on its own ends before the service goes.
    void TearDown() override { endRunningRequests(); }

    QString url(const char* path) const { return server.url(QString::fromLatin1(path)).toString(); }

    // Hands back the service's own task, which is already under way when it is returned. Tests
    // rely on this when they hold the task, wait for its request to reach the server, and then
    // move time or forget the account before they collect the result.
    QCoro::Task<QList<EpgProgram>> panelGuide(const QString& channel, const QString& guideUrl, WantedChannelProvider wanted = {})
    {
        return service.panelGuideProgrammes(kAccount, channel, std::move(wanted), guideUrl);
    }

    // Throws when the account has no state, so the test fails with a message instead of following
    // a null pointer. The reference points at what the service holds, so call this again after a
    // load or a forget() rather than keeping it.
    const XmltvGuideState& state() const
    {
        const XmltvGuideState* held = service.guideState(kAccount);
        if (!held) throw std::runtime_error("no guide state");
        return *held;
    }

    ScriptedHttpServer server;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    // Its initialiser uses clock and scheduler, so they must be declared above it. Members are
    // destroyed in reverse order, so the service also goes before the server it talks to.
    PlaylistGuideService service{std::make_shared<AppLogger>(), clock, scheduler};
    LogCapture log;
};

TEST_F(XmltvGuideTest, ReadsTheGuideHoweverItIsWrapped)
{
    struct Case {
        const char* name;
        const char* path;
        ScriptedResponse response;
    };
    const Case cases[] = {
        {"plain", "/plain.xml", ScriptedResponse::text(kGuide, 200, "application/xml")},
        {"gzip", "/guide.xml.gz", ScriptedResponse::text(gzipBytes(kGuide), 200, "application/gzip")},
        // Named ".gz" but sent (or already inflated on the way) as plain XML.
        {"plain under a .gz name", "/plain.xml.gz", ScriptedResponse::text(kGuide, 200, "application/xml")},
        // The server compresses although the request asked for identity.
        {"Content-Encoding gzip", "/encoded.xml", ScriptedResponse::text(gzipBytes(kGuide), 200, "application/xml").withHeader("Content-Encoding", "gzip")},
    };
    for (const Case& c : cases) {
        // Without this the guide held from the case before could answer, and the new response
        // would go untested.
        service.forget(kAccount);
        server.on(c.path, c.response);
        const QList<EpgProgram> programmes = runTask(panelGuide(QStringLiteral("News.One"), url(c.path)));
        EXPECT_EQ(titles(programmes), QList<QString>{QStringLiteral("Headlines")}) << c.name;
        EXPECT_EQ(programmes.value(0).startTime, parseXmltvTime(kOnAir)) << c.name;
    }
    // This is the request of the last case, the one answered with a Content-Encoding although the
    // request asked for identity.
    const testing::RecordedRequest& request = server.requests().last();
    EXPECT_EQ(request.header("Accept-Encoding"), "identity");
    EXPECT_EQ(request.header("Accept"), "*/*");
    EXPECT_TRUE(request.header("User-Agent").startsWith("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
    // None of the four wrappings may leave a complaint in the log, not even the plain XML under a
    // ".gz" name.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("[EPG]")).isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST_F(XmltvGuideTest, LooksChannelsUpExactlyThenInLowerCase)
{
    // Two channels differ only in case, so an exact match must win over the lower-case one for
    // each to return its own title. "SPORT" has no exact entry and is found because the guide's
    // "Sport" can be reached in lower case too.
    server.on("/g.xml", ScriptedResponse::text(guide(programme("News.One", "Upper") + programme("news.one", "Lower") + programme("Sport", "Match"))));
    EXPECT_EQ(titles(runTask(panelGuide(QStringLiteral("News.One"), url("/g.xml")))), QList<QString>{QStringLiteral("Upper")});
    // programmesFor() answers from what is already held and returns directly, without a task to
    // run.
    EXPECT_EQ(titles(service.programmesFor(kAccount, QStringLiteral("news.one"))), QList<QString>{QStringLiteral("Lower")});
    EXPECT_EQ(titles(service.programmesFor(kAccount, QStringLiteral("SPORT"))), QList<QString>{QStringLiteral("Match")});
    EXPECT_TRUE(service.programmesFor(kAccount, QStringLiteral("missing")).isEmpty());
    EXPECT_TRUE(service.programmesFor(QStringLiteral("other account"), QStringLiteral("Sport")).isEmpty());
    // Nothing to look up, nothing downloaded.
    EXPECT_TRUE(runTask(panelGuide(QString(), url("/g.xml"))).isEmpty());
    EXPECT_TRUE(runTask(panelGuide(QStringLiteral("Sport"), QString())).isEmpty());
    EXPECT_EQ(server.requestCount("/g.xml"), 1);
}

TEST_F(XmltvGuideTest, DownloadFailuresAreLoggedAndBackOff)
{
    // The body is tiny but the header announces 62914561 bytes, one over the cap of 62914560 (60
    // MiB). The load must fail on the announced size, and the message names that exact figure.
    ScriptedResponse announced = ScriptedResponse::text("<tv/>");
    announced.withoutLength = true;
    announced.withHeader("Content-Length", "62914561");
    // One byte over the cap with no length given, so the excess shows only while the bytes are
    // counted. That is why the message says "over" the cap instead of naming a size.
    ScriptedResponse streamed = ScriptedResponse::repeated(" ", 62914561, "application/xml");
    streamed.withoutLength = true;
    // A gigabyte without a length: reading stops at the cap.
    ScriptedResponse endless = ScriptedResponse::repeated("<tv>", 1LL << 30, "application/xml");
    endless.withoutLength = true;
    struct Case {
        const char* path;
        ScriptedResponse response;
        QString error;
    };
    const Case cases[] = {
        {"/missing.xml", ScriptedResponse::statusOnly(404), QStringLiteral("EPG fetch failed (404)")},
        {"/announced.xml", announced, QStringLiteral("EPG too large (62914561 bytes)")},
        {"/streamed.xml", streamed, QStringLiteral("EPG too large (over 62914560 bytes)")},
        {"/endless.xml", endless, QStringLiteral("EPG too large (over 62914560 bytes)")},
    };
    for (const Case& c : cases) {
        // Clears the failure of the case before. Otherwise its retry time would still lie ahead,
        // as the clock stands still here, and the call would return nothing without sending a
        // request.
        service.forget(kAccount);
        log.clear();
        server.on(c.path, c.response);
        // The peak is reset and the current use noted just before the load, so that the difference
        // covers the load alone.
        PeakMemory::reset();
        const qint64 before = PeakMemory::currentBytes();
        EXPECT_TRUE(runTask(panelGuide(QStringLiteral("sport"), url(c.path)), 60s).isEmpty()) << c.path;
        // The limit is 160 MiB while the endless response offers 1 GiB, so a load that read it all
        // into memory would fail here.
        if (PeakMemory::kBoundsHold) EXPECT_LT(PeakMemory::peakBytes() - before, 160LL << 20) << c.path;
        EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] XMLTV guide load failed: ") + c.error).size(), 1)
            << c.path << "\n" << log.lines().join(u'\n').toStdString();
        // The first failure sets a retry 120 seconds ahead and leaves fetchedAt empty, since no
        // guide was obtained.
        EXPECT_EQ(state().failureCount, 1) << c.path;
        EXPECT_EQ(state().retryAfter, clock->now().addSeconds(120)) << c.path;
        EXPECT_FALSE(state().fetchedAt) << c.path;
    }
}

TEST_F(XmltvGuideTest, AStalledDownloadTimesOutAfter45Seconds)
{
    ScriptedResponse stalled = ScriptedResponse::text(kGuide);
    stalled.stallAfter = 10;
    server.on("/stalled.xml", stalled);
    auto loading = panelGuide(QStringLiteral("sport"), url("/stalled.xml"));
    // The load has to be under way before the manual time moves, or the 45 seconds would not be
    // measured against a running download.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/stalled.xml") == 1; }));
    scheduler->advance(44s);
    // A first load that is still running has stored no state yet, neither a guide nor a failure.
    EXPECT_FALSE(service.guideState(kAccount));
    scheduler->advance(1s);
    EXPECT_TRUE(runTask(std::move(loading)).isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] XMLTV guide load failed: EPG download timed out")).size(), 1);
}

// The wait doubles from 120 to 240 and 480 seconds; the next doubling would be 960, but it stays
// at 900. Each round checks the failure before it, then asks one second early and once exactly on
// time. After five rounds there have been six requests, all failed.
TEST_F(XmltvGuideTest, FailedLoadsWait120240480Then900Seconds)
{
    server.on("/down.xml", ScriptedResponse::statusOnly(503));
    const auto ask = [&] { return runTask(panelGuide(QStringLiteral("sport"), url("/down.xml"))); };
    EXPECT_TRUE(ask().isEmpty());
    const std::int64_t delays[] = {120, 240, 480, 900, 900};
    for (std::size_t i = 0; i < std::size(delays); ++i) {
        const int requests = static_cast<int>(i) + 1;
        // These two are fatal checks because the next lines build on them: retryAfter is
        // dereferenced right after.
        ASSERT_EQ(server.requestCount("/down.xml"), requests);
        ASSERT_EQ(state().failureCount, requests);
        const Instant retry = *state().retryAfter;
        EXPECT_EQ(retry.microsecondsSince(clock->now()), delays[i] * 1000000) << "after failure " << requests;
        // Before the retry is due a call answers at once, with nothing.
        clock->set(retry.addSeconds(-1));
        EXPECT_TRUE(ask().isEmpty());
        EXPECT_EQ(server.requestCount("/down.xml"), requests);
        // The retry time itself already counts as due, so this call sends the next request and its
        // failure sets the delay checked in the next round.
        clock->set(retry);
        EXPECT_TRUE(ask().isEmpty());
    }
    // A success clears the count.
    server.on("/down.xml", ScriptedResponse::text(kGuide));
    // The sixth failure has set another wait. Asking before it ends would return nothing although
    // the server now has a guide.
    clock->set(*state().retryAfter);
    EXPECT_EQ(titles(ask()), QList<QString>{QStringLiteral("Match")});
    EXPECT_EQ(state().failureCount, 0);
    EXPECT_FALSE(state().retryAfter);
}

TEST_F(XmltvGuideTest, AnOlderGuideStaysReadableAfterAFailedReload)
{
    server.on("/g.xml", ScriptedResponse::text(kGuide));
    runTask(panelGuide(QStringLiteral("sport"), url("/g.xml")));
    server.on("/g.xml", ScriptedResponse::statusOnly(500));
    // At 45 minutes the guide is due for a reload, which now meets the 500 answer scripted above.
    clock->advance(45min);
    // The reload runs in the background; the old guide answers meanwhile.
    EXPECT_EQ(titles(runTask(panelGuide(QStringLiteral("sport"), url("/g.xml")))), QList<QString>{QStringLiteral("Match")});
    // Waiting for the recorded failure makes sure that the last check reads the programmes after
    // the failed reload and not during it.
    ASSERT_TRUE(waitUntil([&] { return state().failureCount == 1; }));
    EXPECT_EQ(titles(service.programmesFor(kAccount, QStringLiteral("sport"))), QList<QString>{QStringLiteral("Match")});
}

TEST_F(XmltvGuideTest, TwoCallsAtOnceShareOneDownload)
{
    ScriptedResponse slow = ScriptedResponse::text(kGuide);
    // The delay keeps the first download open until the second call has joined it. Both tasks are
    // started before either is waited for.
    slow.headerDelay = 100ms;
    server.on("/g.xml", slow);
    auto first = panelGuide(QStringLiteral("sport"), url("/g.xml"));
    auto second = panelGuide(QStringLiteral("News.One"), url("/g.xml"));
    EXPECT_EQ(titles(runTask(std::move(first))), QList<QString>{QStringLiteral("Match")});
    // The second call asks for another channel and still gets its programmes, so the shared
    // download keeps more than the channel that started it.
    EXPECT_EQ(titles(runTask(std::move(second))), QList<QString>{QStringLiteral("Headlines")});
    EXPECT_EQ(server.requestCount("/g.xml"), 1);
}

TEST_F(XmltvGuideTest, AGuideIsReloadedInTheBackgroundAfter45Minutes)
{
    server.on("/g.xml", ScriptedResponse::text(kGuide));
    runTask(panelGuide(QStringLiteral("sport"), url("/g.xml")));
    // Copied out of the state, because the reload replaces the value and the later comparison
    // needs the old one.
    const Instant firstFetch = *state().fetchedAt;

    clock->advance(44min);
    // Only the account is passed: the address comes from the earlier load. At 44 minutes the guide
    // is still fresh, so no request goes out.
    runTask(service.ensureGuide(kAccount));
    EXPECT_EQ(server.requestCount("/g.xml"), 1);

    ScriptedResponse renewed = ScriptedResponse::text(guide(programme("sport", "Replay")));
    renewed.headerDelay = 100ms;
    server.on("/g.xml", renewed);
    // Together with the 44 minutes above this makes 45, the age at which a reload starts.
    clock->advance(1min);
    // At once, with the programmes held, while the reload runs.
    EXPECT_EQ(titles(runTask(panelGuide(QStringLiteral("sport"), url("/g.xml")))), QList<QString>{QStringLiteral("Match")});
    // The request arrives before its delayed answer does, so the count alone would be too early.
    // The changed fetchedAt shows that the new guide is in place.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/g.xml") == 2 && state().fetchedAt != firstFetch; }));
    EXPECT_EQ(titles(service.programmesFor(kAccount, QStringLiteral("sport"))), QList<QString>{QStringLiteral("Replay")});
}

TEST_F(XmltvGuideTest, AGuideMarkedStaleReloadsThoughItIsRecent)
{
    server.on("/g.xml", ScriptedResponse::text(kGuide));
    runTask(panelGuide(QStringLiteral("sport"), url("/g.xml")));
    // The clock has not moved since the load, so only this mark can cause the second request. The
    // programmes held stay readable, and a successful reload clears the mark.
    service.markGuideStale(kAccount);
    EXPECT_TRUE(state().failed);
    EXPECT_EQ(titles(runTask(panelGuide(QStringLiteral("sport"), url("/g.xml")))), QList<QString>{QStringLiteral("Match")});
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/g.xml") == 2 && !state().failed; }));
    // Without a state there is nothing to mark.
    service.markGuideStale(QStringLiteral("unknown"));
    EXPECT_FALSE(service.guideState(QStringLiteral("unknown")));
}

TEST_F(XmltvGuideTest, ForgettingDuringALoadDropsItsResult)
{
    ScriptedResponse slow = ScriptedResponse::text(kGuide);
    slow.headerDelay = 200ms;
    server.on("/g.xml", slow);
    auto loading = panelGuide(QStringLiteral("sport"), url("/g.xml"));
    // forget() must come after the request has reached the server and before the delayed answer,
    // or it would not hit a running load.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/g.xml") == 1; }));
    service.forget(kAccount);
    EXPECT_TRUE(runTask(std::move(loading)).isEmpty());
    EXPECT_FALSE(service.guideState(kAccount));
    // A failure of a forgotten load is logged, and stores nothing either.
    server.on("/bad.xml", [](const testing::RecordedRequest&) {
        ScriptedResponse response = ScriptedResponse::statusOnly(500);
        response.headerDelay = 200ms;
        return response;
    });
    auto failing = panelGuide(QStringLiteral("sport"), url("/bad.xml"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/bad.xml") == 1; }));
    service.forget(kAccount);
    // The result does not matter here, but the task has to run to its end for the failure to be
    // logged before the checks below.
    runTask(std::move(failing));
    EXPECT_FALSE(service.guideState(kAccount));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] XMLTV guide load failed: EPG fetch failed (500)")).size(), 1);
}

// Destroys the service while a guide request is waiting for its answer, once for each way of
// loading a guide. The suspended task must still finish, with an empty list.
TEST_F(XmltvGuideTest, AServiceGoneDuringALoadIsLeftAlone)
{
    ScriptedResponse slow = ScriptedResponse::text(kGuide);
    slow.headerDelay = 200ms;
    server.on("/g.xml", slow);
    server.on("/list.m3u", ScriptedResponse::text("#EXTM3U x-tvg-url=\"" + url("/g.xml").toUtf8() + "\"\n#EXTINF:-1 tvg-id=\"sport\",Sport\nhttp://a.example/1\n"));
    for (const bool panel : {true, false}) {
        SCOPED_TRACE(panel ? "the panel's guide" : "the playlist's guide");
        // A service of the test's own, since the fixture's cannot be destroyed halfway through a
        // test.
        auto owned = std::make_unique<PlaylistGuideService>(std::make_shared<AppLogger>(), clock, scheduler);
        // The playlist has to be loaded first, because its header is where the service learns the
        // guide's address.
        if (!panel) runTask(owned->playlistFor(kAccount, QStringLiteral("Uncategorized"), url("/list.m3u")));
        // The server goes on counting through both rounds, so the wait compares with the count
        // before this load: 0 in the first round and 1 in the second.
        const int asked = server.requestCount("/g.xml");
        auto loading = panel ? owned->panelGuideProgrammes(kAccount, QStringLiteral("sport"), {}, url("/g.xml"))
                             : owned->playlistGuideProgrammes(kAccount, QStringLiteral("sport"));
        ASSERT_TRUE(waitUntil([&] { return server.requestCount("/g.xml") == asked + 1; }));
        owned.reset();
        EXPECT_TRUE(runTask(std::move(loading)).isEmpty());
    }
}

TEST_F(XmltvGuideTest, ABrokenGuideKeepsWhatWasReadAndSaysWhy)
{
    // Cut in the middle of its second programme.
    const QByteArray whole = guide(programme("sport", "Match") + programme("sport", "Replay", kLater, "20260115133000 +0000"));
    // The cut falls right after the second opening title tag. That programme is never closed, so
    // it is dropped and only "Match" remains.
    server.on("/cut.xml", ScriptedResponse::text(whole.left(whole.indexOf("Replay"))));
    EXPECT_EQ(titles(runTask(panelGuide(QStringLiteral("sport"), url("/cut.xml")))), QList<QString>{QStringLiteral("Match")});
    // A guide read in part counts as fetched, unlike the broken one below, which yields no
    // programme and is recorded as a failure.
    EXPECT_TRUE(state().fetchedAt);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] XMLTV guide read only in part (XML ends before the document is closed")).size(), 1)
        << log.lines().join(u'\n').toStdString();

    // Broken before a single programme: a failed load, tried again later.
    service.forget(kAccount);
    log.clear();
    // Thirty bytes of the compressed guide are too few to inflate to a whole programme.
    server.on("/broken.xml.gz", ScriptedResponse::text(gzipBytes(whole).left(30)));
    EXPECT_TRUE(runTask(panelGuide(QStringLiteral("sport"), url("/broken.xml.gz"))).isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] XMLTV guide load failed: FormatException: Filter error, bad data")).size(), 1)
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(state().failureCount, 1);

    // Errors the parser read past are logged; the guide counts as loaded.
    service.forget(kAccount);
    log.clear();
    // The byte E9 opens a three-byte sequence in UTF-8, but "&" follows it, so it becomes one
    // U+FFFD. XML does not predefine the entity "nbsp", so it adds nothing to the title. This
    // gives one malformed sequence and one XML error, each logged on a line of its own.
    server.on("/entities.xml", ScriptedResponse::text(guide(programme("sport", "Caf\xe9&nbsp;Live"))));
    EXPECT_EQ(titles(runTask(panelGuide(QStringLiteral("sport"), url("/entities.xml")))), QList<QString>{QStringLiteral("Caf\uFFFDLive")});
    EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] XMLTV guide read past 1 XML error(s), the first at line 3: Entity 'nbsp' not defined")).size(), 1)
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] XMLTV guide had 1 malformed UTF-8 sequence(s), replaced")).size(), 1);
    EXPECT_EQ(state().failureCount, 0);
}

TEST_F(XmltvGuideTest, AGzipBombStopsAtTheCapInBoundedMemory)
{
    // One programme, then 700 MiB of blanks: about 3 MB compressed.
    const QByteArray head = "<?xml version=\"1.0\"?>\n<tv>\n" + programme("sport", "Match");
    const qint64 total = 700LL << 20;
    // Kept outside the lambda because the data is asked for in blocks: each call goes on where the
    // last one ended, and the head is written only once.
    qint64 offset = 0;
    const QByteArray bomb = gzipStream(total, [&](char* into, qint64 size) {
        for (qint64 i = 0; i < size; ++i, ++offset) into[i] = offset < head.size() ? head[offset] : ' ';
    });
    // Under 4 MiB compressed, the file stays far below the 60 MiB download cap. What stops it must
    // be the cap on inflated data, 629145600 bytes or 600 MiB, which the 700 MiB exceed.
    ASSERT_LT(bomb.size(), 4 << 20);
    server.on("/bomb.xml.gz", ScriptedResponse::text(bomb, 200, "application/gzip"));
    // Reset only after the file has been built, so that memory used to compress it does not count
    // against the load.
    PeakMemory::reset();
    const qint64 before = PeakMemory::currentBytes();
    EXPECT_EQ(titles(runTask(panelGuide(QStringLiteral("sport"), url("/bomb.xml.gz")), 120s)), QList<QString>{QStringLiteral("Match")});
    const qint64 growth = PeakMemory::peakBytes() - before;
    // Up to 600 MiB are inflated while growth must stay below 100 MiB, so the data has to be
    // parsed as it comes and not collected first.
    EXPECT_LT(growth, 100LL << 20) << growth;
    EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] XMLTV guide read only in part (FormatException: Data is over 629145600 bytes); kept 1 programmes")).size(), 1)
        << log.lines().join(u'\n').toStdString();
}

TEST_F(XmltvGuideTest, KeepsOnlyTheChannelsThePanelCachesAndAllWhenItCannotSay)
{
    server.on("/g.xml", ScriptedResponse::text(kGuide));
    int asked = 0;
    // The provider says "NEWS.ONE", the guide "News.One" and the call "news.one", so the filter
    // has to ignore case. "sport" is not in the set and is dropped while the guide is read, as the
    // lookup below shows.
    WantedChannelProvider cached = [&asked]() -> QCoro::Task<std::optional<QSet<QString>>> {
        ++asked;
        co_return QSet<QString>{QStringLiteral("NEWS.ONE")};
    };
    EXPECT_EQ(titles(runTask(panelGuide(QStringLiteral("news.one"), url("/g.xml"), cached))), QList<QString>{QStringLiteral("Headlines")});
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(service.programmesFor(kAccount, QStringLiteral("sport")).isEmpty());

    // Three ways of giving no usable list. An empty set also means that every channel is kept, not
    // none.
    const std::pair<const char*, WantedChannelProvider> keepAll[] = {
        {"fails", []() -> QCoro::Task<std::optional<QSet<QString>>> {
             throw AppError(QStringLiteral("box unavailable"));
             // Never reached, but it makes the lambda a coroutine, so the exception travels
             // through the task. Without it the lambda would be a plain function that throws as
             // soon as it is called.
             co_return std::nullopt;
         }},
        {"answers none", []() -> QCoro::Task<std::optional<QSet<QString>>> { co_return std::nullopt; }},
        {"answers an empty set", []() -> QCoro::Task<std::optional<QSet<QString>>> { co_return QSet<QString>(); }},
    };
    for (const auto& [name, provider] : keepAll) {
        // Drops the guide held so far, so that each provider is tried on a fresh load.
        service.forget(kAccount);
        EXPECT_EQ(titles(runTask(panelGuide(QStringLiteral("sport"), url("/g.xml"), provider))), QList<QString>{QStringLiteral("Match")}) << name;
    }
    EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] Channel list for the guide unavailable, keeping every channel: box unavailable")).size(), 1);
}

TEST_F(XmltvGuideTest, APlaylistNamesTheGuideAndItsChannels)
{
    server.on("/epg.xml", ScriptedResponse::text(guide(programme("news.one", "Headlines") + programme("Other", "Not listed"))));
    const QByteArray playlist = "#EXTM3U x-tvg-url=\"" + url("/epg.xml").toUtf8() + "\"\n"
                                "#EXTINF:-1 tvg-id=\"News.One\",News\nhttp://a.example/1\n";
    server.on("/list.m3u", ScriptedResponse::text(playlist));
    // Gives the service both the guide's address, from x-tvg-url, and the channels to keep, from
    // the tvg-id values.
    runTask(service.playlistFor(kAccount, QStringLiteral("Uncategorized"), url("/list.m3u")));

    EXPECT_TRUE(runTask(service.playlistGuideProgrammes(kAccount, QString())).isEmpty());
    // Loading the playlist does not fetch the guide by itself, and neither does a call with an
    // empty channel.
    EXPECT_EQ(server.requestCount("/epg.xml"), 0);
    EXPECT_EQ(titles(runTask(service.playlistGuideProgrammes(kAccount, QStringLiteral("News.One")))), QList<QString>{QStringLiteral("Headlines")});
    // Only the playlist's channels were kept.
    EXPECT_TRUE(service.programmesFor(kAccount, QStringLiteral("Other")).isEmpty());

    // A forced reload of the playlist makes the guide load again.
    runTask(service.loadPlaylist(kAccount, QStringLiteral("Uncategorized"), url("/list.m3u"), true));
    runTask(service.playlistGuideProgrammes(kAccount, QStringLiteral("News.One")));
    // The call above may return before the new download has begun, so the second request is waited
    // for instead of being checked at once.
    EXPECT_TRUE(waitUntil([&] { return server.requestCount("/epg.xml") == 2; }));

    // Forgetting drops the playlist too: with no address nothing is loaded or kept.
    service.forget(kAccount);
    EXPECT_TRUE(runTask(service.playlistGuideProgrammes(kAccount, QStringLiteral("News.One"))).isEmpty());
    EXPECT_FALSE(service.guideState(kAccount));
    EXPECT_FALSE(service.cachedPlaylist(kAccount));
}

} // namespace
} // namespace tavelin

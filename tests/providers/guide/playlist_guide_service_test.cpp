/*
 * Tests PlaylistGuideService against a local HTTP server with scripted answers. A playlist is
 * downloaded under a size cap and a time limit, unpacked if its bytes are gzip, parsed, and kept
 * per account; playlistEntry then hands out the address and headers of a channel by its stream id.
 * The service and its scheduler share one manual clock, so the age of a kept playlist and the
 * download limit are moved by hand, while the network traffic runs in real time.
 */
#include "app/core/errors.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "tests/support/gzip_bytes.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_http_server.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::gzipBytes;
using testing::gzipOfZeros;
using testing::LogCapture;
using testing::ManualClock;
using testing::ManualScheduler;
using testing::runTask;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;
using testing::waitUntil;

const QString kAccount = QStringLiteral("account-key");
const QString kLabel = QStringLiteral("Uncategorized");

// Three channels, one with a playable address. The first carries a request header after the bar,
// the second names a local file, and the third is a relative path.
const QByteArray kPlaylist =
    "#EXTM3U x-tvg-url=\"http://guide.example/epg.xml\"\n"
    "#EXTINF:-1 tvg-id=\"one\" group-title=\"News\",One\nhttp://a.example/1|User-Agent=Box\n"
    "#EXTINF:-1 group-title=\"News\",Local\nfile:///etc/passwd\n"
    "#EXTINF:-1,Relative\nstream/two.m3u8\n";

class PlaylistGuideServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QString url(const char* path) const { return server.url(QString::fromLatin1(path)).toString(); }

    // Returns the text of the AppError a load ended with, or an empty string if it succeeded. An
    // exception of another type passes through and fails the test.
    QString loadError(const QString& playlistUrl)
    {
        try {
            runTask(service.fetchPlaylist(kAccount, playlistUrl, kLabel));
        } catch (const AppError& error) {
            return error.text();
        }
        return QString();
    }

    // Takes its own cap, so the size limits can be tested with a few thousand bytes instead of a
    // full-sized download.
    QString fetchError(const QString& fetchUrl, qint64 cap)
    {
        try {
            runTask(service.fetchCapped(fetchUrl, cap, QStringLiteral("Playlist")));
        } catch (const AppError& error) {
            return error.text();
        }
        return QString();
    }

    ScriptedHttpServer server;
    // The order matters: the scheduler is built from the clock, and the service from both, so they
    // must be declared in this sequence.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    PlaylistGuideService service{std::make_shared<AppLogger>(), clock, scheduler};
};

TEST_F(PlaylistGuideServiceTest, LoadsParsesAndKeepsOnlyPlayableAddresses)
{
    server.on("/list.m3u", ScriptedResponse::text(kPlaylist));
    LogCapture log;
    const M3uParseResult result = runTask(service.fetchPlaylist(kAccount, url("/list.m3u"), kLabel));

    ASSERT_EQ(result.channels.size(), 3);
    EXPECT_EQ(result.guideUrl, QStringLiteral("http://guide.example/epg.xml"));
    const std::optional<PlaylistEntry> entry = service.playlistEntry(kAccount, *result.channels[0].streamId);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->url, u"http://a.example/1");
    // The part after the bar is split off the address and becomes a header. Left in place, it
    // would be requested as part of the path.
    EXPECT_EQ(*entry->headers->find(QStringLiteral("User-Agent")), u"Box");
    // Listed, but never handed to the player.
    EXPECT_FALSE(service.playlistEntry(kAccount, *result.channels[1].streamId).has_value());
    EXPECT_FALSE(service.playlistEntry(kAccount, *result.channels[2].streamId).has_value());
    EXPECT_EQ(log.linesContaining(QStringLiteral("2 channel address(es) not playable")).size(), 1);

    ASSERT_EQ(server.requests().size(), 1);
    // Asks the server not to compress the answer for transport, so the bytes that arrive are those
    // of the file itself and can be tested for gzip.
    EXPECT_EQ(server.requests()[0].header("Accept-Encoding"), QByteArray("identity"));
    EXPECT_EQ(service.cachedPlaylist(kAccount)->url, url("/list.m3u"));
}

TEST_F(PlaylistGuideServiceTest, GzipIsDecidedByTheBytesNotTheName)
{
    server.on("/packed", ScriptedResponse::text(gzipBytes(kPlaylist), 200, "application/octet-stream"));
    // Already inflated on the way: a ".gz" name over plain bytes.
    server.on("/plain.m3u.gz", ScriptedResponse::text(kPlaylist));
    EXPECT_EQ(runTask(service.fetchPlaylist(kAccount, url("/packed"), kLabel)).channels.size(), 3);
    EXPECT_EQ(runTask(service.fetchPlaylist(kAccount, url("/plain.m3u.gz"), kLabel)).channels.size(), 3);
}

TEST_F(PlaylistGuideServiceTest, GzipBombFailsTheLoadAndKeepsThePreviousPlaylist)
{
    server.on("/list.m3u", ScriptedResponse::text(kPlaylist));
    // 160 MiB are 167772160 bytes once unpacked, above the limit of 157286400, although the
    // download itself is far smaller. The limit must therefore be applied while unpacking.
    server.on("/bomb", ScriptedResponse::text(gzipOfZeros(160LL * 1024 * 1024), 200, "application/gzip"));
    runTask(service.fetchPlaylist(kAccount, url("/list.m3u"), kLabel));
    EXPECT_EQ(loadError(url("/bomb")), QStringLiteral("FormatException: Decompressed data is over 157286400 bytes"));
    // A failed load does not replace what is kept, so the channels of the last good playlist stay
    // usable.
    EXPECT_EQ(service.cachedPlaylist(kAccount)->url, url("/list.m3u"));
}

TEST_F(PlaylistGuideServiceTest, DownloadFailureTexts)
{
    server.on("/missing", ScriptedResponse::statusOnly(404));
    ScriptedResponse declared = ScriptedResponse::text(QByteArray(2000, 'x'));
    server.on("/declared", declared);
    ScriptedResponse streamed = ScriptedResponse::text(QByteArray(2000, 'x'));
    // Without a declared length the size is unknown in advance, so the bytes are counted as they
    // arrive and the message can only say "over 1000". With a length, the full 2000 is reported.
    streamed.withoutLength = true;
    server.on("/streamed", streamed);
    ScriptedResponse chunked = ScriptedResponse::text(QByteArray(1000, 'x'));
    chunked.chunked = true;
    server.on("/exact", chunked);

    EXPECT_EQ(fetchError(url("/missing"), 1000), QStringLiteral("Playlist fetch failed (404)"));
    EXPECT_EQ(fetchError(url("/declared"), 1000), QStringLiteral("Playlist too large (2000 bytes)"));
    EXPECT_EQ(fetchError(url("/streamed"), 1000), QStringLiteral("Playlist too large (over 1000 bytes)"));
    // Exactly 1000 bytes pass under a cap of 1000, so the cap is the largest size allowed.
    EXPECT_EQ(runTask(service.fetchCapped(url("/exact"), 1000, QStringLiteral("Playlist"))).size(), 1000);
}

TEST_F(PlaylistGuideServiceTest, SlowDownloadTimesOutAtFortyFiveSeconds)
{
    ScriptedResponse stalled = ScriptedResponse::text(QByteArray(5000, 'x'));
    // The server sends 100 of the 5000 bytes and then stops, so the load can end only by its time
    // limit.
    stalled.stallAfter = 100;
    server.on("/slow", stalled);
    std::optional<QString> error;
    // A named lambda: its captures must outlive the coroutine.
    auto body = [&]() -> QCoro::Task<> {
        try {
            co_await service.fetchPlaylist(kAccount, url("/slow"), kLabel);
            // An empty text marks a load that succeeded, which keeps it apart from one still
            // running, where error has no value.
            error = QString();
        } catch (const AppError& e) {
            error = e.text();
        }
    };
    auto task = body();
    // The request must have arrived before time is moved, so that the limit is tested on a
    // download under way.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    scheduler->advance(Milliseconds(44999));
    // Gives a timeout that fired too early the chance to show. The limit falls at 44999 + 1 =
    // 45000 ms exactly.
    QCoreApplication::processEvents();
    EXPECT_FALSE(error.has_value());
    scheduler->advance(Milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
    EXPECT_EQ(*error, QStringLiteral("Playlist download timed out"));
}

TEST_F(PlaylistGuideServiceTest, DirectMediaNeedsNoRequest)
{
    // The media ending is recognised in capitals and with a query after it. The single channel is
    // named after the host without its port, and the address is kept unchanged.
    const QString media = QStringLiteral("http://media.example:8080/movies/Film.TS?token=1");
    const M3uParseResult result = runTask(service.fetchPlaylist(kAccount, media, kLabel));
    ASSERT_EQ(result.channels.size(), 1);
    EXPECT_EQ(result.channels[0].name, u"media.example");
    EXPECT_EQ(result.channels[0].url, media);
    EXPECT_EQ(result.channels[0].categoryId, u"uncategorized");
    EXPECT_EQ(result.categories, (QList<MediaCategory>{{QStringLiteral("uncategorized"), kLabel}}));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(service.playlistEntry(kAccount, *result.channels[0].streamId).has_value());
}

TEST_F(PlaylistGuideServiceTest, ManifestsBecomeOneChannelButAnEmptyPlaylistStaysEmpty)
{
    server.on("/live.m3u8", ScriptedResponse::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow/index.m3u8\n"));
    server.on("/empty.m3u", ScriptedResponse::text("#EXTM3U\n# nothing here\n"));
    const M3uParseResult result = runTask(service.fetchPlaylist(kAccount, url("/live.m3u8"), kLabel));
    ASSERT_EQ(result.channels.size(), 1);
    // The channel points at the manifest itself, not at the stream listed in it, which leaves the
    // choice of quality to the player. The second playlist has neither channels nor stream tags,
    // so no channel is made up for it.
    EXPECT_EQ(result.channels[0].url, url("/live.m3u8"));
    EXPECT_EQ(result.channels[0].name, u"127.0.0.1");
    EXPECT_TRUE(runTask(service.fetchPlaylist(kAccount, url("/empty.m3u"), kLabel)).channels.isEmpty());
}

TEST_F(PlaylistGuideServiceTest, RecentPlaylistIsReusedForTwoMinutesPerUrl)
{
    server.on("/list.m3u", ScriptedResponse::text(kPlaylist));
    server.on("/other.m3u", ScriptedResponse::text(kPlaylist));
    runTask(service.loadPlaylist(kAccount, kLabel, url("/list.m3u")));
    // At 119 s the playlist is reused. The forced load below renews it at that moment, so the
    // following 120 s make it exactly two minutes old, which is already too old.
    clock->advance(std::chrono::seconds(119));
    runTask(service.loadPlaylist(kAccount, kLabel, url("/list.m3u")));
    EXPECT_EQ(server.requestCount("/list.m3u"), 1);
    runTask(service.loadPlaylist(kAccount, kLabel, url("/list.m3u"), true));
    EXPECT_EQ(server.requestCount("/list.m3u"), 2);
    clock->advance(std::chrono::seconds(120));
    runTask(service.loadPlaylist(kAccount, kLabel, url("/list.m3u")));
    EXPECT_EQ(server.requestCount("/list.m3u"), 3);
    // Any age will do for playlistFor, but only for the same URL.
    clock->advance(std::chrono::hours(5));
    runTask(service.playlistFor(kAccount, kLabel, url("/list.m3u")));
    EXPECT_EQ(server.requestCount("/list.m3u"), 3);
    runTask(service.playlistFor(kAccount, kLabel, url("/other.m3u")));
    EXPECT_EQ(server.requestCount("/other.m3u"), 1);
}

TEST_F(PlaylistGuideServiceTest, ConcurrentLoadsOfOneAccountShareOneDownload)
{
    ScriptedResponse slow = ScriptedResponse::text(kPlaylist);
    // The delay keeps the first download open while the other two loads start and join it.
    slow.headerDelay = Milliseconds(150);
    server.on("/list.m3u", slow);
    server.on("/other.m3u", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,Only\nhttp://b/1\n"));
    int done = 0;
    std::vector<int> counts;
    // The address is passed by value because the coroutine outlives the call that starts it, and a
    // reference to the temporary string would dangle.
    auto load = [&](QString playlistUrl) -> QCoro::Task<> {
        const M3uParseResult result = co_await service.loadPlaylist(kAccount, kLabel, playlistUrl);
        counts.push_back(static_cast<int>(result.channels.size()));
        ++done;
    };
    auto a = load(url("/list.m3u"));
    auto b = load(url("/list.m3u"));
    auto c = load(url("/list.m3u"));
    ASSERT_TRUE(waitUntil([&] { return done == 3; }));
    EXPECT_EQ(server.requestCount("/list.m3u"), 1);
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 3}));
    // A different URL for the account is a load of its own.
    EXPECT_EQ(runTask(service.loadShared(kAccount, url("/other.m3u"), kLabel)).channels.size(), 1);
    EXPECT_EQ(server.requestCount("/other.m3u"), 1);
}

} // namespace
} // namespace tavelin

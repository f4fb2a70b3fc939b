/*
 * Runs a DiskArtworkCache against a scripted local server, a temporary folder and a clock moved by
 * hand. A fetch goes from the address to a download, then to a file and an index entry; later
 * fetches of the same address are answered from that file until it grows too old, is evicted or
 * disappears. Counting the requests that reach the server shows which of the two ways a fetch
 * took. The last test puts ArtworkImageProvider on top of the cache and follows a picture up to
 * the decoded texture.
 */
#include "platform/imagecache/disk_artwork_cache.h"

#include "app/core/detached_task.h"
#include "platform/imagecache/artwork_image_provider.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tavelin {
namespace {

using testing::runTask;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;
using testing::waitUntil;

// Encodes a picture of one colour in memory. The buffer writes straight into bytes, so nothing has
// to be copied out of it before the return.
QByteArray png(int width, int height, QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ScriptedResponse picture(int width = 40, int height = 60)
{
    return ScriptedResponse::text(png(width, height), 200, "image/png");
}

class DiskArtworkCacheTest : public ::testing::Test {
protected:
    // Every cache made in one test gets the same folder and the same clock, so a second call acts
    // as a restart over what the first one left on disk. The base directory overrides whatever the
    // passed settings hold.
    std::unique_ptr<DiskArtworkCache> makeCache(ArtworkCacheSettings settings = {})
    {
        settings.baseDirectory = base.path();
        return std::make_unique<DiskArtworkCache>(settings, clock, std::make_shared<AppLogger>());
    }
    QUrl address(int i) const { return server.url(QStringLiteral("/poster/%1.png").arg(i)); }
    // Waits for the coroutine to end, so tests using it see finished fetches one after the other.
    // Tests that need several at once start them detached instead.
    Result<QString> fetch(DiskArtworkCache& cache, const QUrl& url) { return runTask(cache.fileFor(url)); }

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // The default answer for every path. Tests add their own answers for single paths with
        // on().
        server.onAny([](const testing::RecordedRequest&) { return picture(); });
    }

    // Declared first and so destroyed last. The caches are locals of the tests and are gone before
    // the folder is removed.
    QTemporaryDir base;
    ScriptedHttpServer server;
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
};

TEST_F(DiskArtworkCacheTest, APictureIsDownloadedOnceAndReadFromDiskOnTheNextStart)
{
    {
        auto cache = makeCache();
        const Result<QString> first = fetch(*cache, address(1));
        ASSERT_TRUE(first.isSuccess()) << first.errorMessage().toStdString();
        EXPECT_TRUE(first.value()->startsWith(QDir(base.path()).filePath(QStringLiteral("tavelinArtworkCache/"))));
        EXPECT_FALSE(QImage(*first.value()).isNull());
        // The second fetch must give the same path, and the request count below shows that it
        // needed no download.
        EXPECT_EQ(fetch(*cache, address(1)).value(), first.value());
        EXPECT_EQ(server.requestCount("/poster/1.png"), 1);
    }
    EXPECT_TRUE(QFile::exists(QDir(base.path()).filePath(QStringLiteral("tavelinArtworkCache.db")))) << "the index is named after the cache key";
    // The block above has ended, so the first cache is destroyed and this one can know the picture
    // only from the disk.
    auto reopened = makeCache();
    EXPECT_TRUE(fetch(*reopened, address(1)).isSuccess());
    EXPECT_EQ(server.requestCount("/poster/1.png"), 1) << "a second start serves the picture from disk";
    EXPECT_EQ(reopened->objectCount(), 1);
}

TEST_F(DiskArtworkCacheTest, AtMostTenDownloadsRunAtOnce)
{
    // Three hosts, so that the network layer's own six connections per host
    // are no limit and the server sees only the cache's.
    ScriptedHttpServer second;
    ScriptedHttpServer third;
    ASSERT_TRUE(second.listen());
    ASSERT_TRUE(third.listen());
    int received = 0;
    auto stall = [&received](const testing::RecordedRequest&) {
        ++received;
        ScriptedResponse response = picture();
        // The request is counted but never answered, so each download keeps its slot until it
        // times out.
        response.neverRespond = true;
        return response;
    };
    server.onAny(stall);
    second.onAny(stall);
    third.onAny(stall);
    ArtworkCacheSettings settings;
    // Long enough that no slot frees up during the 300 ms pauses below, short enough for three
    // rounds: 10, 10 and 5 downloads end after roughly 1.5, 3 and 4.5 seconds.
    settings.downloadTimeout = std::chrono::milliseconds(1500);
    auto cache = makeCache(settings);
    ScriptedHttpServer* servers[] = {&server, &second, &third};
    int finished = 0;
    for (int i = 0; i < 25; ++i) {
        // The lambda captures nothing and takes all it needs as parameters, which the coroutine
        // keeps across its suspension. Captures would live in the temporary lambda, which is gone
        // by the time the download ends.
        startDetached([](DiskArtworkCache& cache, QUrl url, int& finished) -> QCoro::Task<> {
            co_await cache.fileFor(url);
            // Counts failures too: all 25 fetches time out, and each must still come back to its
            // caller.
            ++finished;
        }(*cache, servers[i % 3]->url(QStringLiteral("/a/%1.png").arg(i)), finished));
    }
    ASSERT_TRUE(waitUntil([&] { return received == 10; }));
    // Reaching 10 proves only that ten got through. The pause gives an eleventh request time to
    // show up.
    QTest::qWait(300);
    EXPECT_EQ(received, 10) << "the other fifteen wait for a free download";
    EXPECT_EQ(cache->downloadsRunning(), 10);
    // As the stalled ones time out, the waiting ones go, still ten at a time.
    ASSERT_TRUE(waitUntil([&] { return received == 20; }, std::chrono::seconds(5)));
    QTest::qWait(300);
    EXPECT_EQ(received, 20);
    ASSERT_TRUE(waitUntil([&] { return finished == 25; }, std::chrono::seconds(8)));
    EXPECT_EQ(cache->downloadsRunning(), 0);
    EXPECT_EQ(cache->objectCount(), 0) << "nothing failed is stored";
}

// The slot of a finished download passes to the next one, which takes it
// from the event loop. A cache that goes in between (here: as soon as the
// first picture is there) still ends that one; left waiting, its caller
// would never hear back.
TEST_F(DiskArtworkCacheTest, ADownloadHandedASlotEndsWithTheCacheThatGoesBeforeItTookIt)
{
    server.on("/second.png", [] {
        ScriptedResponse response = picture();
        response.neverRespond = true;
        return response;
    }());
    ArtworkCacheSettings settings;
    // With one slot, the fetch of /second.png has to queue behind the first picture.
    settings.maxConcurrentDownloads = 1;
    std::unique_ptr<DiskArtworkCache> cache = makeCache(settings);
    std::optional<Result<QString>> first;
    std::optional<Result<QString>> second;
    startDetached([](std::unique_ptr<DiskArtworkCache>& cache, QUrl url, std::optional<Result<QString>>& result) -> QCoro::Task<> {
        result = co_await cache->fileFor(url);
        // Destroys the cache from the code that resumes with the first result, before the event
        // loop can start the waiting download. The pointer is passed by reference so that the
        // coroutine can do this.
        cache.reset();
    }(cache, address(1), first));
    startDetached([](DiskArtworkCache& cache, QUrl url, std::optional<Result<QString>>& result) -> QCoro::Task<> {
        result = co_await cache.fileFor(url);
    }(*cache, server.url(QStringLiteral("/second.png")), second));

    // A second that is never set would mean its caller was left hanging, and this wait would then
    // fail.
    ASSERT_TRUE(waitUntil([&] { return first.has_value() && second.has_value(); }, std::chrono::seconds(3)));
    EXPECT_TRUE(first->isSuccess());
    EXPECT_FALSE(second->isSuccess());
    EXPECT_EQ(server.requestCount("/second.png"), 0) << "it ended without a request";
}

TEST_F(DiskArtworkCacheTest, BeyondTheObjectLimitTheLeastRecentlyUsedGo)
{
    ArtworkCacheSettings settings;
    settings.maxObjects = 3;
    auto cache = makeCache(settings);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(fetch(*cache, address(i)).isSuccess());
        // Each fetch gets its own second, so the order of last use is never a tie.
        clock->advance(std::chrono::seconds(1));
    }
    // Picture 0 is used again, so picture 1 is now the oldest.
    const QString kept = *fetch(*cache, address(0)).value();
    clock->advance(std::chrono::seconds(1));
    const QString dropped = *fetch(*cache, address(1)).value();
    clock->advance(std::chrono::seconds(1));
    (void)fetch(*cache, address(2));
    clock->advance(std::chrono::seconds(1));
    const QString oldest = *fetch(*cache, address(0)).value();
    EXPECT_EQ(oldest, kept);
    clock->advance(std::chrono::seconds(1));
    // Last uses are now picture 1 at second 4, picture 2 at 5 and picture 0 at 6. Picture 3 makes
    // four with a limit of three, so picture 1 goes, although picture 0 was downloaded before it.
    ASSERT_TRUE(fetch(*cache, address(3)).isSuccess());
    EXPECT_EQ(cache->objectCount(), 3);
    EXPECT_FALSE(QFile::exists(dropped)) << "the file goes with its index entry";
    EXPECT_TRUE(QFile::exists(kept));
    // Picture 1 was already requested once at the start; without clearing, the count below would
    // be 2.
    server.clearRequests();
    (void)fetch(*cache, address(1));
    EXPECT_EQ(server.requestCount("/poster/1.png"), 1) << "the evicted picture is downloaded again";
    EXPECT_EQ(cache->objectCount(), 3);
    // Files and index entries must agree: bringing picture 1 back pushed another one out, and its
    // file must have left the folder too.
    EXPECT_EQ(QDir(cache->directory()).entryList(QDir::Files).size(), 3);
}

TEST_F(DiskArtworkCacheTest, APictureOlderThanThirtyDaysIsDownloadedAgain)
{
    auto cache = makeCache();
    ASSERT_TRUE(fetch(*cache, address(1)).isSuccess());
    // This fetch uses the picture one second before its limit. That does not renew it: one second
    // later, at exactly 30 days, it is downloaded again, so age counts from the download and not
    // from the last use.
    clock->advance(std::chrono::hours(24 * 30) - std::chrono::seconds(1));
    (void)fetch(*cache, address(1));
    EXPECT_EQ(server.requestCount("/poster/1.png"), 1) << "still fresh a second before 30 days";
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(fetch(*cache, address(1)).isSuccess());
    EXPECT_EQ(server.requestCount("/poster/1.png"), 2);

    ASSERT_TRUE(fetch(*cache, address(2)).isSuccess());
    clock->advance(std::chrono::hours(24 * 31));
    auto reopened = makeCache();
    // No fetch is made on the reopened cache, so the two stale entries must have gone while it was
    // being constructed.
    EXPECT_EQ(reopened->objectCount(), 0) << "a new start sweeps stale pictures out";
}

TEST_F(DiskArtworkCacheTest, TheFolderIsMadeAgainWhenItWasDeletedAndEmptyClearsEverything)
{
    auto cache = makeCache();
    const QString first = *fetch(*cache, address(1)).value();
    // Takes the files away behind the cache's back while its index still lists the picture. The
    // next fetch must notice this instead of returning a path to nothing.
    ASSERT_TRUE(QDir(cache->directory()).removeRecursively());
    const Result<QString> again = fetch(*cache, address(1));
    ASSERT_TRUE(again.isSuccess()) << again.errorMessage().toStdString();
    EXPECT_TRUE(QFile::exists(*again.value()));
    EXPECT_EQ(server.requestCount("/poster/1.png"), 2) << "the lost file is fetched again";
    ASSERT_TRUE(fetch(*cache, address(2)).isSuccess());

    ASSERT_TRUE(runTask(cache->empty()).isSuccess());
    EXPECT_EQ(cache->objectCount(), 0);
    // Emptying removes the folder itself, so the fetch after it also has to create the folder
    // anew.
    EXPECT_FALSE(QDir(cache->directory()).exists());
    EXPECT_TRUE(fetch(*cache, address(2)).isSuccess()) << "and works on after being emptied";
    // The same address leads to the same path, even after the file was lost and downloaded again.
    EXPECT_EQ(first, *again.value());
}

TEST_F(DiskArtworkCacheTest, WhatIsNoPictureIsNeitherStoredNorKept)
{
    server.on("/html", ScriptedResponse::html("<html><body>login</body></html>"));
    server.on("/missing", ScriptedResponse::statusOnly(404));
    server.on("/empty", ScriptedResponse::text(QByteArray(), 200, "image/png"));
    ScriptedResponse cut = picture();
    cut.closeAfter = 20;
    server.on("/cut", cut);
    ArtworkCacheSettings settings;
    settings.maxBytes = 4096;
    // The body begins as a real PNG, so it is the size limit of 4096 bytes that turns it away and
    // not its content.
    server.on("/huge", ScriptedResponse::repeated(png(40, 60), 100000, "image/png"));
    auto cache = makeCache(settings);
    const struct {
        const char* name;
        QUrl url;
    } cases[] = {
        {"an HTML page", server.url(QStringLiteral("/html"))},
        {"a 404", server.url(QStringLiteral("/missing"))},
        {"an empty body", server.url(QStringLiteral("/empty"))},
        {"a dropped connection", server.url(QStringLiteral("/cut"))},
        {"a body over the cap", server.url(QStringLiteral("/huge"))},
        {"not a web address", QUrl(QStringLiteral("file:///etc/passwd"))},
        {"no address at all", QUrl()},
    };
    // One cache serves all cases, so the count of 0 below covers every failure together: none may
    // leave an entry behind.
    for (const auto& c : cases) EXPECT_FALSE(fetch(*cache, c.url).isSuccess()) << c.name;
    EXPECT_EQ(cache->objectCount(), 0);
}

TEST_F(DiskArtworkCacheTest, TheImageProviderDecodesAtTheRequestedWidth)
{
    server.on("/big.png", picture(800, 1200));
    std::shared_ptr<DiskArtworkCache> cache = makeCache();
    // Declared before the provider, which is given its address, so that it outlives the provider.
    QObject uiContext;
    ArtworkImageProvider provider([cache] { return cache; }, &uiContext);
    const struct {
        const char* name;
        int requested;
        // The height follows from the width: 330 of 800 gives 1200 * 330 / 800 = 495. A width of
        // 2048 does not enlarge the picture, and 0 leaves it at full size.
        QSize expected;
    } cases[] = {{"a poster tile", 330, QSize(330, 495)}, {"wider than the picture", 2048, QSize(800, 1200)}, {"no width", 0, QSize(800, 1200)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt hands a provider the id without the scheme and provider name, so the test cuts that
        // prefix off as the engine would.
        const QString id = artworkImageSource(server.url(QStringLiteral("/big.png")).toString()).mid(QStringLiteral("image://artwork/").size());
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize(c.requested, 0)));
        bool done = false;
        // Connected after the request was made, so this works because finished is not emitted
        // inside requestImageResponse.
        QObject::connect(response.get(), &QQuickImageResponse::finished, [&done] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_TRUE(response->errorString().isEmpty()) << response->errorString().toStdString();
        // textureFactory() gives ownership to its caller, hence the unique_ptr.
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        EXPECT_EQ(texture->image().size(), c.expected);
    }
    // Three widths cost one download: each is decoded from the same stored file.
    EXPECT_EQ(server.requestCount("/big.png"), 1);

    // The image reader deletes only a response that has finished: a
    // cancelled one finishes at once.
    server.on("/stalled.png", [] {
        ScriptedResponse response = picture();
        response.neverRespond = true;
        return response;
    }());
    const QString stalled = artworkImageSource(server.url(QStringLiteral("/stalled.png")).toString()).mid(QStringLiteral("image://artwork/").size());
    std::unique_ptr<QQuickImageResponse> cancelled(provider.requestImageResponse(stalled, QSize(100, 0)));
    bool cancelledDone = false;
    QObject::connect(cancelled.get(), &QQuickImageResponse::finished, [&cancelledDone] { cancelledDone = true; });
    // Makes sure the download is really under way, so that cancel() interrupts it rather than a
    // request not yet sent.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/stalled.png") == 1; }));
    cancelled->cancel();
    // Checked without running the event loop in between: finished must be emitted inside cancel()
    // itself.
    EXPECT_TRUE(cancelledDone);
    EXPECT_TRUE(cancelled->errorString().startsWith(ArtworkImageProvider::kUnavailable));

    // An id that leads to no picture must still finish, with an error set. Otherwise the image
    // waiting for it would stay loading for good.
    std::unique_ptr<QQuickImageResponse> broken(provider.requestImageResponse(QStringLiteral("%%%"), QSize(100, 0)));
    bool done = false;
    QObject::connect(broken.get(), &QQuickImageResponse::finished, [&done] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(broken->errorString().isEmpty());
}

} // namespace
} // namespace tavelin

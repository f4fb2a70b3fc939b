/*
 * Runs the detail and account-check use cases against scripted replies and compares what the
 * caller gets with what the cache holds afterwards. The fixture's handlers answer each detail
 * request from one reply field and note the id it asked for, so a test sets the reply, loads, and
 * then reads the id list to tell a cache hit from a fetch. Cache, clock and background tasks come
 * from the shared repository fixture, and tests about age move that clock instead of waiting.
 * Tests that depend on cached state seed the cache before the first load.
 */
#include "app/catalog/loading/catalog_use_cases.h"
#include "tests/catalog/loading/repository_fixture.h"
#include "tests/support/recording_crash_reporter.h"

namespace tavelin {
namespace {

using testing::CatalogRepositoryFixture;
using testing::LogCapture;
using testing::RecordedRequest;
using testing::runTask;
using testing::ScriptedResponse;
using testing::waitUntil;

class CatalogDetailsTest : public CatalogRepositoryFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the two handlers below are the last ones put on the panel
        // for these actions.
        CatalogRepositoryFixture::SetUp();
        // The handler captures `this` and reads vodReply when a request arrives, so a test can
        // change the reply between two loads without registering anything again.
        panel.setHandler(QStringLiteral("get_vod_info"), [this](const RecordedRequest& request) {
            // A request without a vod_id is still recorded, as an empty entry, so the counts cover
            // it too.
            askedVodIds.append(request.queryValue(QStringLiteral("vod_id")).value_or(QString()));
            return vodReply;
        });
        panel.setHandler(QStringLiteral("get_series_info"), [this](const RecordedRequest& request) {
            askedSeriesIds.append(request.queryValue(QStringLiteral("series_id")).value_or(QString()));
            return seriesReply;
        });
    }

    // Each call builds a new use case, so whatever is remembered from one load to the next has to
    // live in the repository or its cache.
    Result<Movie> movie(std::int64_t id, const ProviderEndpoint& endpoint)
    {
        return runTask(GetMovieDetailsUseCase(repository, logger).call(DetailsRequest{endpoint, id}));
    }
    Result<Series> series(std::int64_t id, const ProviderEndpoint& endpoint)
    {
        return runTask(GetSeriesDetailsUseCase(repository, logger).call(DetailsRequest{endpoint, id}));
    }

    // Both arguments are pasted in unquoted and must be complete JSON values. vodInfo("{}", "{}")
    // gives {"info":{},"movie_data":{}}.
    static ScriptedResponse vodInfo(const QByteArray& info, const QByteArray& movieData)
    {
        return ScriptedResponse::json(R"({"info":)" + info + R"(,"movie_data":)" + movieData + "}");
    }

    ScriptedResponse vodReply = ScriptedResponse::json("{}");
    ScriptedResponse seriesReply = ScriptedResponse::json("{}");
    QStringList askedVodIds;
    QStringList askedSeriesIds;
};

// Three films show what makes a cached entry count as complete: one filled by the panel is reused,
// one whose reply had no plot is asked for again, and one that only the list described is still
// fetched.
TEST_F(CatalogDetailsTest, AListEntryIsCompletedFromThePanelOnceAndThenServedFromTheCache)
{
    Movie listed;
    listed.streamId = QStringLiteral("20");
    listed.name = QStringLiteral("Dune");
    // Puts the film in the cache the way a catalogue list would, with a name but no details, so
    // the first load below cannot be satisfied from there.
    runTask(cache->syncMovies(xtream().accountKey(), {listed}));
    vodReply = vodInfo(R"({"name":"Dune","plot":"Sand everywhere","cast":"P"})", R"({"stream_id":20,"container_extension":"mkv"})");

    const Result<Movie> first = movie(20, xtream());
    ASSERT_TRUE(first.isSuccess()) << first.errorMessage().toStdString();
    EXPECT_EQ(first.value()->description, u"Sand everywhere");
    // The reply names no tmdb_id, and the loaded film then carries 0. That differs from a film
    // that has no id yet, which is how a completed entry can be told from a listed one.
    EXPECT_EQ(first.value()->tmdbId, 0);
    // Compares the whole result, not just the name. The id list on the next line then proves that
    // the second load sent no request.
    EXPECT_EQ(movie(20, xtream()), first);
    EXPECT_EQ(askedVodIds, QStringList{QStringLiteral("20")});

    // Details without a plot or a description are asked for every time.
    vodReply = vodInfo(R"({"name":"Bare","plot":""})", R"({"stream_id":21})");
    ASSERT_TRUE(movie(21, xtream()).isSuccess());
    ASSERT_TRUE(movie(21, xtream()).isSuccess());
    EXPECT_EQ(askedVodIds.count(QStringLiteral("21")), 2);

    // A description the list gave is no detail: a film never completed from
    // the panel (it has no movie database id yet) is asked for.
    Movie described;
    described.streamId = QStringLiteral("22");
    described.name = QStringLiteral("Heat");
    described.description = QStringLiteral("From the list");
    runTask(cache->syncMovies(xtream().accountKey(), {listed, described}));
    vodReply = vodInfo(R"({"name":"Heat","plot":"A heist"})", R"({"stream_id":22})");
    const Result<Movie> heat = movie(22, xtream());
    ASSERT_TRUE(heat.isSuccess()) << heat.errorMessage().toStdString();
    // The panel's plot replaces the description that came with the list.
    EXPECT_EQ(heat.value()->description, u"A heist");
    EXPECT_EQ(askedVodIds.count(QStringLiteral("22")), 1);
}

// The reply's movie_data has no stream_id, so the id must come from the request. Otherwise the
// entry would be cached under a key that later loads never look up.
TEST_F(CatalogDetailsTest, DetailsWithoutTheirOwnIdAreKeptUnderTheRequestedOne)
{
    vodReply = vodInfo(R"({"name":"Nameless","plot":"p","tmdb_id":"603"})", R"({"container_extension":"mp4"})");
    const Result<Movie> loaded = movie(31, xtream());
    ASSERT_TRUE(loaded.isSuccess());
    EXPECT_EQ(loaded.value()->streamId, u"31");
    // The panel sent the id as the text "603", and it is read as a number.
    EXPECT_EQ(loaded.value()->tmdbId, 603);
    EXPECT_TRUE(runTask(cache->cachedMovie(xtream().accountKey(), QStringLiteral("31"))));
    // Guards against a missing id being turned into 0 and used as the cache key, where films
    // without an id would overwrite each other.
    EXPECT_FALSE(runTask(cache->cachedMovie(xtream().accountKey(), QStringLiteral("0"))));
    EXPECT_EQ(movie(31, xtream()), loaded);
    EXPECT_EQ(askedVodIds.size(), 1);
}

// Valid UTF-8 wins over the declared type and charset. Bytes that are not valid UTF-8 are read as
// Latin-1, unless the header says UTF-8, in which case the load fails.
TEST_F(CatalogDetailsTest, JsonIsReadAsUtf8WhateverThePanelSays)
{
    struct Case {
        const char* what;
        QByteArray contentType;
        QByteArray name;
        // No value means that the load must fail with a decoding error.
        std::optional<QString> expected;
    };
    // In "Caf\xe9" the byte E9 would open a three-byte UTF-8 sequence, but the closing quote
    // follows it in the body, so the bytes are invalid as UTF-8 and read as "é" in Latin-1. The
    // same bytes appear twice, and only the declared charset decides between "Café" and an error.
    const std::vector<Case> cases = {
        {"UTF-8 sent as HTML", "text/html", "Çılgın Şehir", QStringLiteral("Çılgın Şehir")},
        {"UTF-8 labelled Latin-1", "application/json; charset=ISO-8859-1", "Москва", QStringLiteral("Москва")},
        {"real Latin-1", "text/html; charset=iso-8859-1", "Caf\xe9", QStringLiteral("Café")},
        {"Latin-1 without a charset", "text/plain", "Ni\xf1o", QStringLiteral("Niño")},
        {"broken UTF-8 said to be UTF-8", "application/json; charset=utf-8", "Caf\xe9", std::nullopt},
    };
    // Each case loads its own id, 100 to 104, so no case can be answered by an entry that an
    // earlier one cached.
    std::int64_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The body is joined as raw bytes. Going through QString would re-encode the name and lose
        // the broken sequences under test.
        vodReply = ScriptedResponse::text(R"({"info":{"name":")" + c.name + R"(","plot":"p"},"movie_data":{"stream_id":)"
                + QByteArray::number(id) + "}}",
            200, c.contentType);
        const Result<Movie> loaded = movie(id, xtream());
        if (c.expected) {
            ASSERT_TRUE(loaded.isSuccess()) << loaded.errorMessage().toStdString();
            EXPECT_EQ(loaded.value()->name, *c.expected);
        } else {
            EXPECT_TRUE(loaded.errorMessage().contains(u"Invalid UTF-8")) << loaded.errorMessage().toStdString();
        }
        ++id;
    }
}

// A failed load reports the cause to the caller, writes one log line and leaves the cache
// untouched.
TEST_F(CatalogDetailsTest, FailedDetailLoadsNameTheirCauseAndCacheNothing)
{
    // Without the outer spaces the page is 6 + 400 + 7 = 413 bytes, longer than the 300 that the
    // message quotes. The expected text therefore holds "<html>", 294 times "x" and an ellipsis,
    // which checks trimming and cutting together.
    const QByteArray page = "  <html>" + QByteArray(400, 'x') + "</html>  ";
    const QString origin = panel.url();
    struct Case {
        const char* what;
        ScriptedResponse reply;
        QString message;
        // True compares the whole message. False checks the common prefix and looks for the text
        // anywhere after it, which leaves parser wording free to change.
        bool exact;
    };
    // The first case spells out the full message to pin the masking: user name and password must
    // show as *** in the quoted address.
    const std::vector<Case> cases = {
        {"404 page", ScriptedResponse::html(page, 404),
            QStringLiteral("Error fetching VOD details for ID 20: Exception: get_vod_info for 20 failed with status 404 at ") + origin
                + QStringLiteral("/player_api.php?username=***&password=***&action=get_vod_info&vod_id=20 | body: ")
                + QString::fromLatin1(page.trimmed().left(300)) + QStringLiteral("…"),
            true},
        {"a list", ScriptedResponse::json("[1,2]"), QStringLiteral(", not an object"), false},
        {"HTML with 200", ScriptedResponse::html("<html>hi</html>"), QStringLiteral("get_vod_info for 20 is not JSON"), false},
        {"a number where a text belongs", vodInfo("{}", R"({"name":123})"), QStringLiteral("\"name\" is not a text"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vodReply = c.reply;
        // Created anew in each pass, so the count of one failure line belongs to this case alone.
        LogCapture log;
        const QString message = movie(20, xtream()).errorMessage();
        if (c.exact) {
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_TRUE(message.startsWith(u"Error fetching VOD details for ID 20: ")) << message.toStdString();
            EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        }
        EXPECT_EQ(log.linesContaining(QStringLiteral("[VOD_DETAIL] 20 failed: ")).size(), 1);
        // An entry left here would also answer the next case, since they share id 20.
        EXPECT_FALSE(runTask(cache->cachedMovie(xtream().accountKey(), QStringLiteral("20"))));
    }
}

// Portal films are answered from the cached list alone: id 5 was synced and is found, id 6 was not
// and fails. A playlist account is refused even for id 5, and none of these loads reaches the
// panel.
TEST_F(CatalogDetailsTest, PortalAndPlaylistMovies)
{
    Movie film;
    film.streamId = QStringLiteral("5");
    film.name = QStringLiteral("Film");
    runTask(cache->syncMovies(portalAccount().accountKey(), {film}));
    const Result<Movie> cached = movie(5, portalAccount());
    ASSERT_TRUE(cached.isSuccess());
    EXPECT_EQ(cached.value()->name, u"Film");
    EXPECT_EQ(movie(6, portalAccount()).errorMessage(), u"No portal movie for id 6");
    EXPECT_EQ(movie(5, playlistAccount()).errorMessage(), u"M3U playlists have no VOD catalogue");
    EXPECT_TRUE(askedVodIds.isEmpty());
}

// A listed series has no episodes yet, so it is fetched. The caller gets the reply as it came,
// while the cached entry merges both sources.
TEST_F(CatalogDetailsTest, ASeriesFromTheListIsFetchedAndKeepsTheListsFieldsInTheCache)
{
    Series listed;
    listed.seriesId = QStringLiteral("30");
    listed.name = QStringLiteral("Listed name");
    listed.icon = QStringLiteral("list-icon");
    listed.rating = 6.5;
    runTask(cache->syncSeries(xtream().accountKey(), {listed}));
    seriesReply = ScriptedResponse::json(R"({"info":{"name":"Replied name","cover":"reply-cover","rating":"9","plot":"p"},
        "episodes":{"1":[{"id":"301","episode_num":1,"title":"Pilot"}]}})");

    const Result<Series> loaded = series(30, xtream());
    ASSERT_TRUE(loaded.isSuccess()) << loaded.errorMessage().toStdString();
    EXPECT_EQ(loaded.value()->name, u"Replied name");
    EXPECT_EQ(loaded.value()->seasonEpisodes.size(), 1);
    const std::optional<CachedSeries> stored = runTask(cache->cachedSeriesEntry(xtream().accountKey(), QStringLiteral("30")));
    ASSERT_TRUE(stored);
    // Where list and reply disagree, the cache keeps the list's value: the name, the icon, and 6.5
    // rather than the reply's 9. Description and episodes were empty in the list and are filled
    // from the reply.
    EXPECT_EQ(stored->series.name, u"Listed name");
    EXPECT_EQ(stored->series.icon, u"list-icon");
    EXPECT_DOUBLE_EQ(stored->series.rating, 6.5);
    EXPECT_EQ(stored->series.description, u"p");
    EXPECT_EQ(stored->series.seasonEpisodes.size(), 1);

    // Served from the cache from now on.
    EXPECT_EQ(series(30, xtream()).value()->name, u"Listed name");
    EXPECT_EQ(askedSeriesIds.size(), 1);
}

// An old entry is returned at once while a background task fetches a new one. The clock steps
// decide when an entry is old, and the task counter shows how many refreshes began.
TEST_F(CatalogDetailsTest, StaleSeriesAreShownAtOnceAndRefreshedOnceBehindTheScreen)
{
    Series cached;
    cached.seriesId = QStringLiteral("30");
    cached.name = QStringLiteral("Show");
    cached.seasonEpisodes.insertOrAssign(1, {Episode{QStringLiteral("301"), QStringLiteral("Pilot")}});
    runTask(cache->cacheSeriesDetails(xtream().accountKey(), cached));
    // Kept to tell later whether the refresh rewrote the entry.
    const Instant cachedAt = runTask(cache->cachedSeriesEntry(xtream().accountKey(), QStringLiteral("30")))->cachedAt;

    // 24 hours exactly is not stale yet.
    clock->advance(std::chrono::hours(24));
    ASSERT_TRUE(series(30, xtream()).isSuccess());
    EXPECT_EQ(tasks->started(), 0);

    // A slow reply keeps the refresh running while the screen asks again.
    seriesReply = ScriptedResponse::json(R"({"info":{"name":"Show"},"episodes":{}})");
    seriesReply.headerDelay = Milliseconds(200);
    // The entry is now 25 hours old, past the 24-hour limit checked above.
    clock->advance(std::chrono::hours(1));
    const Result<Series> stale = series(30, xtream());
    ASSERT_TRUE(stale.isSuccess());
    EXPECT_EQ(stale.value()->seasonEpisodes.size(), 1);
    EXPECT_TRUE(repository->isRefreshingSeries(30));
    // This read comes while the first refresh is still waiting for its reply, so it must join that
    // one instead of starting another: started() stays at 1.
    ASSERT_TRUE(series(30, xtream()).isSuccess());
    EXPECT_EQ(tasks->started(), 1);
    // The refresh writes to the cache from its own task, so the checks below are only meaningful
    // once the tasks are idle.
    runTask(tasks->whenIdle());
    EXPECT_EQ(askedSeriesIds, QStringList{QStringLiteral("30")});
    EXPECT_FALSE(repository->isRefreshingSeries(30));
    // A reply without episodes changed nothing.
    const std::optional<CachedSeries> after = runTask(cache->cachedSeriesEntry(xtream().accountKey(), QStringLiteral("30")));
    // The unchanged time leaves the entry stale, which is why the next read starts another refresh
    // without moving the clock.
    EXPECT_EQ(after->cachedAt, cachedAt);
    EXPECT_EQ(after->series.seasonEpisodes.size(), 1);

    // The next stale read refreshes again, and episodes that came back are kept.
    seriesReply = ScriptedResponse::json(R"({"info":{"name":"Show"},"episodes":{"1":[{"id":"301"},{"id":"302"}]}})");
    ASSERT_TRUE(series(30, xtream()).isSuccess());
    runTask(tasks->whenIdle());
    const std::optional<CachedSeries> refreshed = runTask(cache->cachedSeriesEntry(xtream().accountKey(), QStringLiteral("30")));
    // Season 1 grows from one episode to two, and the entry's age starts again from the current
    // clock time.
    EXPECT_EQ(refreshed->series.seasonEpisodes.find(1)->size(), 2);
    EXPECT_EQ(refreshed->cachedAt, clock->now());
}

// Playlist and portal accounts are refused by kind. A panel account gets as far as the request, so
// its error carries the status code.
TEST_F(CatalogDetailsTest, SeriesDetailsFailures)
{
    EXPECT_EQ(series(30, playlistAccount()).errorMessage(), u"This source has no series catalogue");
    EXPECT_EQ(series(30, portalAccount()).errorMessage(), u"This source has no series catalogue");
    seriesReply = ScriptedResponse::statusOnly(500);
    const QString message = series(30, xtream()).errorMessage();
    EXPECT_TRUE(message.startsWith(u"Error fetching series details: ")) << message.toStdString();
    EXPECT_TRUE(message.contains(u"status code 500")) << message.toStdString();
}

// Each account kind proves itself differently: a panel by its account status, a playlist by the
// channels it lists, a portal by its handshake.
TEST_F(CatalogDetailsTest, TheLineStatusOfEveryKindOfAccount)
{
    server.on("/list.m3u", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,One\nhttp://a/1\n#EXTINF:-1,Two\nhttp://a/2\n"));
    server.on("/empty.m3u", ScriptedResponse::text("#EXTM3U\n"));
    const auto check = [&](const ProviderEndpoint& endpoint) { return runTask(GetServerInfo(repository, logger).call(endpoint)); };

    const Result<ServerInfo> line = check(xtream());
    ASSERT_TRUE(line.isSuccess()) << line.errorMessage().toStdString();
    EXPECT_EQ(line.value()->status, u"Active");
    const Result<ServerInfo> playlist = check(playlistAccount());
    ASSERT_TRUE(playlist.isSuccess());
    EXPECT_EQ(playlist.value()->channelCount, 2);
    // The file is reachable but holds only its header, so it fails with a different error from the
    // missing file below.
    EXPECT_EQ(check(playlistAccount("/empty.m3u")).errorMessage(), u"error_m3u_empty");
    EXPECT_TRUE(check(playlistAccount("/missing.m3u")).errorMessage().startsWith(u"Playlist unreachable: "));
    EXPECT_EQ(check(portalAccount()).value()->status, u"Active");
    const ProviderEndpoint deadPortal(testing::kMac, QString(), QStringLiteral("http://portal/c"), AccountSourceType::stalker);
    EXPECT_EQ(check(deadPortal).errorMessage(), u"Portal handshake failed");

    // A line check passes only when the panel vouches for the account.
    const ProviderEndpoint wrongPassword(testing::kPanelUser, QStringLiteral("nope"), panel.url(), AccountSourceType::xtream);
    EXPECT_TRUE(check(wrongPassword).errorMessage().startsWith(u"Error fetching server info: "));
    // Both replies arrive from a reachable server but say nothing about the account: one is a web
    // page, the other JSON with server_info alone. Neither may count as an active line.
    for (const ScriptedResponse& reply : {ScriptedResponse::html("<html>Welcome</html>"), ScriptedResponse::json(R"({"server_info":{}})")}) {
        panel.setReply(QString(), reply);
        EXPECT_TRUE(check(xtream()).errorMessage().startsWith(u"Error fetching server info: "));
    }
}

} // namespace
} // namespace tavelin

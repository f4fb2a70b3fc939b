/*
 * Checks catalogue loads from the reply of a panel, portal or playlist server through to the
 * snapshot, the cache and the failure key that a caller gets. The tests script replies on the
 * fixture's loopback peers and run the repository's coroutines to their end with runTask. A load
 * returns its snapshot before the cache is written, so a test that reads the cache after a load
 * first waits for tasks->whenIdle(). Where nothing may be written, the counts of started tasks and
 * of puts are compared with 0. Failures are compared as contentfailure keys.
 */
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/catalog/loading/content_failure.h"
#include "app/core/http_client.h"
#include "app/providers/xtream/request_exception.h"
#include "tests/catalog/loading/repository_fixture.h"
#include "tests/support/recording_crash_reporter.h"

#include <QSet>

namespace tavelin {
namespace {

using testing::CatalogRepositoryFixture;
using testing::generated;
using testing::kPanelPassword;
using testing::kPanelUser;
using testing::generatedSeries;
using testing::LogCapture;
using testing::runTask;
using testing::ScriptedResponse;
using testing::waitUntil;

using CatalogRepositoryTest = CatalogRepositoryFixture;

// Runs a task and hands back what it threw, or a null pointer when it finished without an error.
// This lets a test gather errors from real calls and pass them on as values.
std::exception_ptr errorOf(const std::function<QCoro::Task<>()>& call)
{
    try {
        // The task is made inside the try, so an exception from making it and one from running it
        // end in the same catch. The callable stays alive for the whole run, which a lambda
        // coroutine needs because it reads its captures through the closure.
        runTask(call());
    } catch (...) {
        // The returned pointer keeps the exception alive after the catch block has ended.
        return std::current_exception();
    }
    return nullptr;
}

TEST_F(CatalogRepositoryTest, AllSixSectionsLoadAndTheCacheIsWrittenAfterTheSnapshotReturns)
{
    serveCatalogue();
    // No real count is negative, so a -1 in a failure message shows that the coroutine never got
    // past the load.
    int runningAtReturn = -1;
    qsizetype putsAtReturn = -1;
    // The counters are read in the coroutine itself, directly after the load returns. Read after
    // runTask, they could already include progress of the background write.
    auto load = [&]() -> QCoro::Task<Result<CatalogSnapshot>> {
        Result<CatalogSnapshot> result = co_await repository->loadContent(xtream(), false);
        runningAtReturn = tasks->running();
        putsAtReturn = writes.totalPuts();
        co_return result;
    };
    const Result<CatalogSnapshot> loaded = runTask(load());
    ASSERT_TRUE(loaded.isSuccess()) << loaded.errorMessage().toStdString();
    // One task is running and nothing has been put yet, so the caller has its snapshot while the
    // cache write is still ahead.
    EXPECT_EQ(runningAtReturn, 1);
    EXPECT_EQ(putsAtReturn, 0);

    const CatalogSnapshot& snapshot = *loaded.value();
    ASSERT_EQ(snapshot.liveStreams.size(), 2);
    // The channel id comes from the row's epg_channel_id and not from its stream_id, which is 10.
    EXPECT_EQ(snapshot.liveStreams[0].channelId, QStringLiteral("one.tr"));
    ASSERT_EQ(snapshot.movies.size(), 1);
    // The panel sends this id as the number 20 and the record holds it as text. The rating goes
    // the other way, from the text "7.5" to a number.
    EXPECT_EQ(snapshot.movies[0].streamId, u"20");
    EXPECT_DOUBLE_EQ(snapshot.movies[0].rating, 7.5);
    ASSERT_EQ(snapshot.series.size(), 1);
    EXPECT_EQ(snapshot.vodCategories, (QList<MediaCategory>{{QStringLiteral("2"), QStringLiteral("Drama")}}));
    EXPECT_EQ(snapshot.seriesCategories, (QList<MediaCategory>{{QStringLiteral("3"), QStringLiteral("Crime")}}));
    EXPECT_EQ(snapshot.liveCategories, (QList<MediaCategory>{{QStringLiteral("1"), QStringLiteral("News")}}));
    EXPECT_TRUE(snapshot.failedSections.isEmpty());

    // The categories were asked for before any stream list.
    QStringList actions;
    // Collects the action of each request in the order of arrival. A request without one would add
    // an empty string and so still be counted.
    for (const auto& request : panel.requests()) actions.append(request.queryValue(QStringLiteral("action")).value_or(QString()));
    ASSERT_EQ(actions.size(), 6);
    // The first three are compared as a set, because they may arrive in any order among
    // themselves.
    EXPECT_EQ(QSet<QString>(actions.begin(), actions.begin() + 3),
        (QSet<QString>{QStringLiteral("get_live_categories"), QStringLiteral("get_vod_categories"), QStringLiteral("get_series_categories")}));

    // The cache is complete only once the background write has ended; reading it earlier could
    // find nothing.
    runTask(tasks->whenIdle());
    const Result<CatalogSnapshot> cached = runTask(repository->cachedSnapshot(xtream()));
    ASSERT_TRUE(cached.isSuccess());
    EXPECT_EQ(*cached.value(), snapshot);
    // Two channels were loaded, but the second has an empty epg_channel_id, so only one id is in
    // the set.
    EXPECT_EQ(runTask(repository->cachedChannelIds(xtream().accountKey())), QSet<QString>{QStringLiteral("one.tr")});
    const Result<CachedCategories> categories = runTask(repository->cachedCategories(xtream()));
    EXPECT_EQ(categories.value()->liveCategories, snapshot.liveCategories);
}

// Loads twice with different replies, to tell a section that failed from one that answered with an
// empty list. The first keeps its cached rows, the second loses them.
TEST_F(CatalogRepositoryTest, AFailedSectionKeepsItsCacheWhileTheOthersAreWritten)
{
    serveCatalogue();
    ASSERT_TRUE(runTask(repository->loadContent(xtream(), false)).isSuccess());
    // The first write has to be finished before the second load, since its series row is the one
    // that must survive.
    runTask(tasks->whenIdle());

    // The second load gets three kinds of answer: the series list fails with 500, the series
    // categories come back renamed, and the films come back as an empty list. The other three
    // replies stay as they were.
    panel.setReply(QStringLiteral("get_series"), ScriptedResponse::statusOnly(500));
    panel.setReply(QStringLiteral("get_series_categories"), ScriptedResponse::json(R"([{"category_id":"3","category_name":"Polisiye"}])"));
    panel.setReply(QStringLiteral("get_vod_streams"), ScriptedResponse::json("[]"));
    LogCapture log;
    const Result<CatalogSnapshot> reloaded = runTask(repository->loadContent(xtream(), false));
    ASSERT_TRUE(reloaded.isSuccess());
    EXPECT_TRUE(reloaded.value()->series.isEmpty());
    // The series list is empty in the snapshot either way, so failedSections is what tells a
    // caller that it failed and was not simply empty.
    EXPECT_EQ(reloaded.value()->failedSections, CatalogSections{CatalogSection::series});
    EXPECT_EQ(log.linesContaining(QStringLiteral("Catalogue series failed: ")).size(), 1);
    runTask(tasks->whenIdle());

    const CatalogSnapshot cached = *runTask(repository->cachedSnapshot(xtream())).value();
    // The row from the first load is still there. Categories are a section of their own, so the
    // new name is stored even though the series list beside them failed.
    EXPECT_EQ(cached.series.size(), 1);
    EXPECT_EQ(cached.seriesCategories[0].name, u"Polisiye");
    // The films section answered, empty: the cache follows it.
    EXPECT_TRUE(cached.movies.isEmpty());
}

// Categories without a single stream count as an empty panel too, and such a load must not start a
// cache write that could replace what an account already has.
TEST_F(CatalogRepositoryTest, APanelWithoutStreamsIsEmptyAndWritesNothing)
{
    const std::vector<std::pair<const char*, bool>> cases = {{"every list empty", false}, {"only categories", true}};
    for (const auto& [what, withCategories] : cases) {
        SCOPED_TRACE(what);
        // All six replies are set again for each case, and only then is one of them replaced, so
        // nothing carries over from the case before.
        replyToAll(ScriptedResponse::json("[]"));
        if (withCategories) {
            panel.setReply(QStringLiteral("get_live_categories"), ScriptedResponse::json(R"([{"category_id":"1","category_name":"News"}])"));
        }
        EXPECT_EQ(runTask(repository->loadContent(xtream(), false)).errorMessage(), contentfailure::kPanelEmpty);
        // The counter runs on through both cases, so 0 after the second one covers the first as
        // well.
        EXPECT_EQ(tasks->started(), 0);
        EXPECT_EQ(writes.totalPuts(), 0);
    }
}

// Gives the same bad reply to all six calls and checks the one key that the whole load ends with.
// Where two keys are listed, either is accepted, because the broken text may read as an empty list
// or fail as JSON.
TEST_F(CatalogRepositoryTest, FailuresOfEveryListAreClassifiedFromTheirRealErrors)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QSet<QString> keys;
    };
    const std::vector<Case> cases = {
        {"refused by the panel", [&] { replyToAll(ScriptedResponse::statusOnly(403)); }, {contentfailure::kAccessDenied}},
        {"a reply declared far too large", [&] {
             // The header declares 314572800 bytes, which is 300 MiB, while the body is the two
             // characters of an empty list. The load has to end as a connection failure and not as
             // an empty panel.
             ScriptedResponse huge = ScriptedResponse::json("[]");
             huge.withoutLength = true;
             huge.withHeader("Content-Length", "314572800");
             replyToAll(huge);
         }, {contentfailure::kNetworkConnection}},
        {"the connection dropped mid-body", [&] {
             ScriptedResponse cut = ScriptedResponse::json(R"([{"stream_id":1,"name":"A"},{"stream_id":2,"name":"B"}])");
             // Ten bytes into this body is still inside the first row's "stream_id" key, so not
             // even one complete row can arrive.
             cut.closeAfter = 10;
             replyToAll(cut);
         }, {contentfailure::kNetworkConnection}},
        // Not a catalogue at all: the lists read as empty, or fail as not JSON.
        {"an HTML page", [&] { replyToAll(ScriptedResponse::html("<html><body>Suspended</body></html>")); },
            {contentfailure::kPanelEmpty, contentfailure::kLoadGeneric}},
        {"truncated JSON", [&] { replyToAll(ScriptedResponse::json(R"([{"stream_id":1,"name":"A")")); },
            {contentfailure::kPanelEmpty, contentfailure::kLoadGeneric}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each arrange step replaces all six replies, so the cases do not depend on their order.
        c.arrange();
        const Result<CatalogSnapshot> result = runTask(repository->loadContent(xtream(), false));
        ASSERT_FALSE(result.isSuccess());
        EXPECT_TRUE(c.keys.contains(result.errorMessage())) << result.errorMessage().toStdString();
        // A load in which every list failed must not start a background write.
        EXPECT_EQ(tasks->started(), 0);
    }

    // An address that names no server: no client, no request.
    LogCapture log;
    // The user name and password are the valid ones, so only the address can make this load fail.
    const ProviderEndpoint nowhere(kPanelUser, kPanelPassword, QStringLiteral("not an address"), AccountSourceType::xtream);
    EXPECT_EQ(runTask(repository->loadContent(nowhere, false)).errorMessage(), contentfailure::kLoadGeneric);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Content load failed: ")).size(), 1);

    // A refused connection, for every call.
    server.stopListening();
    // Once the listener has stopped no reply can be served, so this has to be the last load of the
    // test.
    EXPECT_EQ(runTask(repository->loadContent(xtream(), false)).errorMessage(), contentfailure::kNetworkConnection);
}

// Leaves all six calls without an answer and moves the manual clock on, so that the time-outs
// alone end the load.
TEST_F(CatalogRepositoryTest, SectionsThatNeverAnswerTimeOutAfterSixtySeconds)
{
    ScriptedResponse silent;
    silent.neverRespond = true;
    replyToAll(silent);
    LogCapture log;
    // The default step is 60000 ms, the same as the section time-out, so one step after the
    // requests are out is enough to end them.
    const Result<CatalogSnapshot> result = runWhileTimePasses(repository->loadContent(xtream(), false));
    EXPECT_EQ(result.errorMessage(), contentfailure::kConnectionTimeout);
    // One line for each section: the six calls time out and are logged one by one, while the
    // caller gets a single key.
    EXPECT_EQ(log.linesContaining(QStringLiteral(" failed: ")).size(), 6);

    // A shorter injected time-out gives up sooner.
    build(Milliseconds(5000));
    // build() has put a new repository in place with a limit of 5 s. The silent replies belong to
    // the panel, so they still hold, and the clock now moves in steps of 5 s.
    const Result<CatalogSnapshot> sooner = runWhileTimePasses(repository->loadContent(xtream(), false), Milliseconds(5000));
    EXPECT_EQ(sooner.errorMessage(), contentfailure::kConnectionTimeout);
}

// Calls contentFailureKeyOf directly with lists of errors, since a mix of causes is hard to bring
// about through one load. Two of the errors come from real calls and the rest are made by hand.
TEST_F(CatalogRepositoryTest, TheFailureKeyIsChosenInOrderAmongTheErrorsClasses)
{
    panel.setReply(QStringLiteral("get_vod_streams"), ScriptedResponse::statusOnly(403));
    const std::shared_ptr<XtreamCode> client = clients->clientFor(xtream());
    // The panel answers this action with 403, so the error is the one that the client itself
    // throws for a refusal.
    const std::exception_ptr denied = errorOf([&]() -> QCoro::Task<> { co_await client->vodStreams(std::nullopt, Milliseconds(5000)); });
    // The .invalid top-level domain is reserved and never resolves, so the lookup fails on any
    // network.
    const ProviderEndpoint nowhere(kPanelUser, kPanelPassword, QStringLiteral("http://no-such-host.invalid"), AccountSourceType::xtream);
    const std::shared_ptr<XtreamCode> lost = clients->clientFor(nowhere);
    const std::exception_ptr lookup = errorOf([&]() -> QCoro::Task<> { co_await lost->liveCategories(Milliseconds(5000)); });
    // A null pointer would mean that a call succeeded, and the cases below would then not hold the
    // error they are meant to test.
    ASSERT_TRUE(denied && lookup);
    // These errors all have the same type, so a difference in their keys can come only from the
    // text.
    const auto plain = [](const char* text) { return std::make_exception_ptr(XtreamException(QString::fromLatin1(text))); };
    const std::exception_ptr stalled = std::make_exception_ptr(HttpError(HttpErrorKind::timedOut, QStringLiteral("waited")));

    struct Case {
        QList<std::exception_ptr> errors;
        QString key;
    };
    // Among several errors, a refusal is expected ahead of a failed lookup, and a failed lookup
    // ahead of a time-out. Within one text, "TIMED OUT" wins over "STATUS CODE 401", and the upper
    // case does not matter. No errors at all means that the panel answered but had nothing, hence
    // kPanelEmpty.
    const std::vector<Case> cases = {
        {{denied, lookup}, contentfailure::kAccessDenied},
        {{lookup, stalled}, contentfailure::kDnsResolutionFailed},
        {{stalled}, contentfailure::kConnectionTimeout},
        {{plain("SocketException: Connection refused (host: x, port: 1)")}, contentfailure::kNetworkConnection},
        {{plain("FormatException: Unexpected character")}, contentfailure::kLoadGeneric},
        {{plain("TIMED OUT after Request failed with STATUS CODE 401.")}, contentfailure::kConnectionTimeout},
        {{plain("Request failed with status code 401.")}, contentfailure::kAccessDenied},
        {{plain("Failed to fetch"), plain("ClientException: Connection reset by peer")}, contentfailure::kNetworkConnection},
        {{}, contentfailure::kPanelEmpty},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(contentFailureKeyOf(c.errors), c.key) << c.key.toStdString();
    }
}

// A row is kept when it has at least a name, even if its id is null, and left out when it has
// neither.
TEST_F(CatalogRepositoryTest, NullFieldsStillLoadAndRowsOfNothingAreLeftOut)
{
    replyToAll(ScriptedResponse::json("[]"));
    // Four rows go in. The first has only a name, the second has nulls alone, the third is an
    // empty object and the fourth has an id and a name, so the first and the last remain.
    panel.setReply(QStringLiteral("get_vod_streams"),
        ScriptedResponse::json(R"([{"stream_id":null,"name":"Nulls","added":null,"category_id":null,"rating":null,"stream_icon":null},
            {"stream_id":null,"name":null,"added":null}, {}, {"stream_id":"5","name":"Kept"}])"));
    const Result<CatalogSnapshot> result = runTask(repository->loadContent(xtream(), false));
    ASSERT_TRUE(result.isSuccess());
    ASSERT_EQ(result.value()->movies.size(), 2);
    // A null id is stored as "0" and not as an empty string.
    EXPECT_EQ(result.value()->movies[0].streamId, u"0");
    EXPECT_EQ(result.value()->movies[0].name, u"Nulls");
    EXPECT_EQ(result.value()->movies[1].name, u"Kept");
    runTask(tasks->whenIdle());
    // The row with id "0" must survive the trip through the cache as well, so the count is again
    // 2.
    EXPECT_EQ(runTask(repository->cachedSnapshot(xtream())).value()->movies.size(), 2);
}

// A portal that offers no series counts as having answered with none. The account's cached series
// are therefore emptied, unlike those of a section that failed.
TEST_F(CatalogRepositoryTest, APortalWithChannelsOnlyEmptiesTheAccountsSeries)
{
    json::object channel;
    channel["id"] = "7";
    channel["name"] = "Haber";
    // This field becomes the record's channelId; the portal's own id, "7", does not.
    channel["xmltv_id"] = "haber.tr";
    channel["tv_genre_id"] = "10";
    channel["cmd"] = "ffmpeg http://stream.example/ch/7";
    portal.channels.push_back(channel);
    json::object genre;
    genre["id"] = "10";
    genre["title"] = "News";
    portal.liveGenres.push_back(genre);
    // What an earlier load of this account left.
    runTask(cache->syncSeries(portalAccount().accountKey(), generated(2, generatedSeries)));

    const Result<CatalogSnapshot> result = runTask(repository->loadContent(portalAccount(), false));
    ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
    ASSERT_EQ(result.value()->liveStreams.size(), 1);
    EXPECT_EQ(result.value()->liveStreams[0].channelId, QStringLiteral("haber.tr"));
    EXPECT_TRUE(result.value()->movies.isEmpty());
    runTask(tasks->whenIdle());
    const CatalogSnapshot cached = *runTask(repository->cachedSnapshot(portalAccount())).value();
    // The two series stored before the load are gone, while the channel from the portal has been
    // written.
    EXPECT_TRUE(cached.series.isEmpty());
    EXPECT_EQ(cached.liveStreams, result.value()->liveStreams);

    // Clearing the account drops the portal's catalogue too.
    ASSERT_TRUE(portals->storedCatalog(portalAccount().accountKey()));
    // The assertion just before proves that there was a stored catalogue to drop, so the check
    // after this call cannot pass by accident.
    runTask(repository->clearAccount(portalAccount()));
    EXPECT_FALSE(portals->storedCatalog(portalAccount().accountKey()));

    // The genre stays in place. Genres without channels count as an empty panel, just as
    // categories without streams do.
    portal.channels.clear();
    EXPECT_EQ(runTask(repository->loadContent(portalAccount(), false)).errorMessage(), contentfailure::kPanelEmpty);
}

TEST_F(CatalogRepositoryTest, APlaylistLoadStartsTheGuideWithoutWaitingAndForceDownloadsAgain)
{
    server.on("/list.m3u", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1 tvg-id=\"one\" group-title=\"News\",One\nhttp://a.example/1\n"));
    server.on("/empty.m3u", ScriptedResponse::text("#EXTM3U\n"));
    const Result<CatalogSnapshot> result = runTask(repository->loadContent(playlistAccount(), false));
    ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
    EXPECT_EQ(result.value()->liveStreams.size(), 1);
    EXPECT_EQ(result.value()->liveCategories.size(), 1);
    // The guide is asked for once, under the account's key. The fixture's callback only records
    // that key, so no guide is fetched here.
    EXPECT_EQ(guideStarts, QStringList{playlistAccount().accountKey()});

    runTask(repository->loadContent(playlistAccount(), false));
    // The second load without force is answered from the playlist already held, so the server has
    // still seen one request.
    EXPECT_EQ(server.requestCount("/list.m3u"), 1);
    runTask(repository->loadContent(playlistAccount(), true));
    EXPECT_EQ(server.requestCount("/list.m3u"), 2);

    // The reply is a valid playlist header with no channels, so the download works and the result
    // is still a failure.
    EXPECT_EQ(runTask(repository->loadContent(playlistAccount("/empty.m3u"), false)).errorMessage(), contentfailure::kPanelEmpty);
    LogCapture log;
    // No reply was registered for this path. The failure gets the general key, and the log names
    // the step that failed.
    EXPECT_EQ(runTask(repository->loadContent(playlistAccount("/missing.m3u"), false)).errorMessage(), contentfailure::kLoadGeneric);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[M3U] getContent failed: ")).size(), 1);
}

// Channels of a long playlist become records on a worker, not on the UI thread.
TEST_F(CatalogRepositoryTest, ALongPlaylistsChannelsAreMappedOnAWorker)
{
    // Builds a playlist whose channels are numbered from 1, so the last id also tells how many
    // there are: "ch1500" for 1500 channels.
    const auto playlistOf = [](int channels) {
        QByteArray text = "#EXTM3U\n";
        for (int i = 1; i <= channels; ++i) {
            const QByteArray n = QByteArray::number(i);
            text += "#EXTINF:-1 tvg-id=\"ch" + n + "\" group-title=\"G\",Channel " + n + "\nhttp://a.example/" + n + "\n";
        }
        return text;
    };
    // The two lengths sit on either side of the limit: 1499 channels are mapped without a worker
    // job, and 1500 take exactly one.
    for (const auto& [channels, jobs] : {std::pair{1499, 0}, std::pair{1500, 1}}) {
        SCOPED_TRACE(channels);
        // Each length has its own path and so its own account; otherwise the second load could be
        // answered from the playlist of the first.
        const QByteArray path = "/list" + QByteArray::number(channels) + ".m3u";
        server.on(path, ScriptedResponse::text(playlistOf(channels)));
        // The counter is never reset, so each case looks at the difference and not at the total.
        const int before = executor->jobs;
        const ProviderEndpoint account = playlistAccount(path.constData());
        const Result<CatalogSnapshot> result = runTask(repository->loadContent(account, false));
        ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
        EXPECT_EQ(executor->jobs - before, jobs);
        const QList<LiveStream>& streams = result.value()->liveStreams;
        ASSERT_EQ(streams.size(), channels);
        EXPECT_EQ(streams.last().channelId, QStringLiteral("ch%1").arg(channels));
        // Mapping the held playlist here must give the same records in the same order, whichever
        // thread the repository used.
        EXPECT_EQ(streams, playlists->cachedPlaylist(account.accountKey())->result.channels.toList());
    }
}

// Clearing has to reach both the cache and the guide, which is told once to forget the account's
// key.
TEST_F(CatalogRepositoryTest, ClearingAnAccountForgetsItEverywhere)
{
    serveCatalogue();
    ASSERT_TRUE(runTask(repository->loadContent(xtream(), false)).isSuccess());
    runTask(tasks->whenIdle());
    runTask(repository->clearAccount(xtream()));
    EXPECT_EQ(guideForgets, QStringList{xtream().accountKey()});
    // An account with nothing cached reads as a success that holds an empty snapshot, not as an
    // error.
    EXPECT_EQ(*runTask(repository->cachedSnapshot(xtream())).value(), CatalogSnapshot());
}

// Signing out while the first write of a catalogue still runs must leave
// nothing of it behind.
TEST_F(CatalogRepositoryTest, AWipeDuringTheBackgroundWriteWins)
{
    serveCatalogue();
    // The wipe starts inside the coroutine but is awaited outside it, so the task needs a place
    // that outlives the coroutine.
    std::optional<QCoro::Task<>> wiping;
    auto loadThenWipe = [&]() -> QCoro::Task<bool> {
        const Result<CatalogSnapshot> result = co_await repository->loadContent(xtream(), false);
        // At this point the background write has been started but has put nothing yet. QCoro tasks
        // run as soon as they are made, so the wipe begins in the middle of that write.
        wiping.emplace(cache->clearAll());
        co_return result.isSuccess();
    };
    ASSERT_TRUE(runTask(loadThenWipe()));
    // Both the wipe and the write have to end before the cache is read. Without the second wait, a
    // row that arrived late would go unnoticed.
    runTask(std::move(*wiping));
    runTask(tasks->whenIdle());
    EXPECT_EQ(*runTask(repository->cachedSnapshot(xtream())).value(), CatalogSnapshot());
}

// Calls each use case without its argument and expects a message in place of a request.
TEST_F(CatalogRepositoryTest, UseCasesRefuseAMissingParameterWithoutAsking)
{
    struct Case {
        const char* useCase;
        std::function<QString()> call;
        QString message;
    };
    // The texts are compared exactly. The one for clearing reads "Account info required", without
    // the "is" that the others have.
    const std::vector<Case> cases = {
        {"load", [&] { return runTask(LoadCatalogUseCase(repository, logger).call()).errorMessage(); }, QStringLiteral("Account info is required")},
        {"refresh", [&] { return runTask(RefreshCatalogUseCase(repository, logger).call()).errorMessage(); }, QStringLiteral("Account info is required")},
        {"cached", [&] { return runTask(GetCachedCatalogUseCase(repository, logger).call()).errorMessage(); }, QStringLiteral("Account info is required")},
        {"categories", [&] { return runTask(GetCachedCategoriesUseCase(repository, logger).call()).errorMessage(); },
            QStringLiteral("Account info is required")},
        {"server info", [&] { return runTask(GetServerInfo(repository, logger).call()).errorMessage(); }, QStringLiteral("Account info is required")},
        {"clear", [&] { return runTask(ClearCatalogCacheUseCase(repository, logger).call()).errorMessage(); }, QStringLiteral("Account info required")},
        {"movie", [&] { return runTask(GetMovieDetailsUseCase(repository, logger).call()).errorMessage(); }, QStringLiteral("Movie ID is required")},
        {"series", [&] { return runTask(GetSeriesDetailsUseCase(repository, logger).call()).errorMessage(); }, QStringLiteral("Series ID is required")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.message) << c.useCase;
    // The server notes each request it gets, so an empty list shows that the refusals came before
    // any network call.
    EXPECT_TRUE(server.requests().isEmpty());

    const Result<CatalogSnapshot> never = runTask(GetCachedCatalogUseCase(repository, logger).call(xtream()));
    EXPECT_EQ(*never.value(), CatalogSnapshot());
    // Clearing an account that has nothing cached is a success too.
    EXPECT_EQ(runTask(ClearCatalogCacheUseCase(repository, logger).call(xtream())).value(), true);
    serveCatalogue();
    // This refresh may leave a write running; the fixture's TearDown waits for it.
    EXPECT_TRUE(runTask(RefreshCatalogUseCase(repository, logger).call(xtream())).isSuccess());
}

} // namespace
} // namespace tavelin

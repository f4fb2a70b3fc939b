/*
 * Drives the panel client over local sockets against a fake panel and checks requests, decoded
 * replies and failures. A typical test sets a reply for an action, gets a client from the cache
 * for an endpoint, runs the coroutine to its end and then looks at the rows or at the requests the
 * panel recorded. Time limits run on a manual scheduler shared with the cache, so they pass when a
 * test advances it. Later tests cover the cache's keys, its registration as one shared instance,
 * and the server info lookup built on top of it.
 */
#include "app/composition/service_registrations.h"
#include "app/content/decoding/json_decoder.h"
#include "app/core/service_locator.h"
#include "app/providers/lineinfo/get_server_info.h"
#include "app/providers/xtream/request_exception.h"
#include "app/providers/xtream/xtream_client_cache.h"
#include "tests/support/fake_xtream_panel.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::FakeXtreamPanel;
using testing::LogCapture;
using testing::ManualScheduler;
using testing::runTask;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;
using testing::waitUntil;

// This minute belongs to the manual scheduler and cannot run out in a test that does not advance
// it.
constexpr Milliseconds kLimit{60000};
const QString kUser = QStringLiteral("alice");
// Each of &, #, + and % and the space would change a query if sent unescaped.
const QString kPassword = QStringLiteral("s3cret&#+% x");

class XtreamClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test of this fixture runs
        // without a server.
        ASSERT_TRUE(server.listen());
        panel.addAccount({kUser, kPassword});
    }

    ProviderEndpoint endpoint(const QString& password = kPassword) const
    {
        return ProviderEndpoint(kUser, password, panel.url(), AccountSourceType::xtream);
    }

    std::shared_ptr<XtreamCode> client() { return cache.clientFor(endpoint()); }

    // Runs a call that is expected to fail and hands back a copy of its error, or nullopt if it
    // succeeded, which the caller's ASSERT_TRUE then reports. Other exception types are not caught
    // and fail the test themselves.
    template <class T>
    std::optional<XtreamException> failureOf(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const XtreamException& error) {
            return error;
        }
        return std::nullopt;
    }

    // Members are built in this order and destroyed in reverse: the panel takes the server and the
    // cache takes the scheduler, so each must be declared before its user.
    ScriptedHttpServer server;
    FakeXtreamPanel panel{server};
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    XtreamClientCache cache{std::make_shared<AppLogger>(), scheduler};
};

TEST_F(XtreamClientTest, CategoryRepliesOfEveryShape)
{
    struct Case {
        const char* body;
        QList<std::int64_t> ids;
    };
    // Rows may come as a list, as an object keyed by id, or as one bare object. The keyed form
    // keeps the order of the text, 9 before 2, and ids may be numbers or text, with "2.0" read as
    // 2.
    const std::vector<Case> cases = {
        {R"([{"category_id":"5","category_name":"USA"},{"category_id":3,"category_name":"UK"}])", {5, 3}},
        {R"({"9":{"category_id":"9","category_name":"Nine"},"2":{"category_id":"2.0","category_name":"Two"}})", {9, 2}},
        {R"({"category_id":"7","category_name":"Solo"})", {7}},
        {R"({})", {}},
        {R"([])", {}},
        // A byte order mark before the list is no reason to lose it.
        {"\xEF\xBB\xBF[{\"category_id\":\"4\"}]", {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        panel.setReply(QStringLiteral("get_vod_categories"), ScriptedResponse::json(c.body));
        QList<std::int64_t> ids;
        // A row whose id could not be read shows up as -1 instead of dropping out of the
        // comparison.
        for (const XtreamCategory& row : runTask(client()->vodCategories(kLimit))) ids.append(row.category_id.value_or(-1));
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(XtreamClientTest, StreamListsAskForOneCategoryOnlyWhenGivenOne)
{
    panel.setReply(QStringLiteral("get_live_streams"), ScriptedResponse::json(R"([{"stream_id":"11","name":"One"}])"));
    const QList<XtreamLiveStream> all = runTask(client()->liveStreams(std::nullopt, kLimit));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].stream_id, 11);
    // A category without an id must ask for the same as no category at all: the second recorded
    // query has no category_id.
    XtreamCategory withoutId;
    runTask(client()->vodStreams(withoutId, kLimit));
    XtreamCategory news;
    news.category_id = 42;
    runTask(client()->series(news, kLimit));

    const auto requests = panel.requests();
    ASSERT_EQ(requests.size(), 3);
    const QByteArray credentials = "username=alice&password=s3cret%26%23%2B%25+x";
    EXPECT_EQ(requests[0].rawQuery, credentials + "&action=get_live_streams");
    EXPECT_EQ(requests[1].rawQuery, credentials + "&action=get_vod_streams");
    EXPECT_EQ(requests[2].rawQuery, credentials + "&action=get_series&category_id=42");
    // The password arrives as it was typed.
    EXPECT_EQ(requests[2].queryValue(QStringLiteral("password")), kPassword);
}

TEST_F(XtreamClientTest, RecordedPanelRepliesArriveWhole)
{
    if (!panel.serveRecorded(QStringLiteral("tnt"))) GTEST_SKIP() << "recorded panel replies not found (TAVELIN_SHARED_DIR)";
    // Expected counts are taken from the recorded files themselves, so they follow a new
    // recording.
    const auto entries = [](const char* file) {
        QFile in(QDir(FakeXtreamPanel::recordedDir()).filePath(QStringLiteral("tnt/") + QString::fromLatin1(file)));
        in.open(QIODevice::ReadOnly);
        return static_cast<qsizetype>(parseJson(in.readAll()).as_array().size());
    };
    EXPECT_EQ(runTask(client()->liveCategories(kLimit)).size(), entries("get_live_categories.json"));
    EXPECT_EQ(runTask(client()->liveStreams(std::nullopt, kLimit)).size(), entries("get_live_streams.json"));
    EXPECT_EQ(runTask(client()->vodStreams(std::nullopt, kLimit)).size(), entries("get_vod_streams.json"));
    EXPECT_EQ(runTask(client()->series(std::nullopt, kLimit)).size(), entries("get_series.json"));
    const XtreamAccountInfo info = runTask(client()->accountInfo(kLimit));
    EXPECT_EQ(info.user_info.status, QStringLiteral("Active"));
    EXPECT_EQ(info.server_info.port, 2052);
}

TEST_F(XtreamClientTest, StatusOtherThan200FailsWithTheCredentialsMasked)
{
    // 201 is in the list because 200 alone counts as success, not the whole 2xx range.
    for (const int status : {201, 401, 403, 404, 429, 503}) {
        SCOPED_TRACE(status);
        panel.setReply(QStringLiteral("get_live_categories"), ScriptedResponse::text("nope", status));
        const auto error = failureOf(client()->liveCategories(kLimit));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), QStringLiteral("RequestException(Request to ") + panel.url()
                + QStringLiteral("/player_api.php?username=%2A%2A%2A&password=%2A%2A%2A&action=get_live_categories"
                                 " failed with status code ")
                + QString::number(status) + QStringLiteral(".)"));
        EXPECT_FALSE(error->message().contains(kUser));
    }
}

TEST_F(XtreamClientTest, RepliesThatAreNotJsonFailTheirSection)
{
    // Read as empty lists, these would pass for a panel without content and
    // replace a good cached catalogue.
    const char* bodies[] = {
        R"([{"category_id":"1","category_name":"News"},{"category_id":"2","categ)",
        "<html><body>502 Bad Gateway</body></html>",
        R"([{"category_id":"1"}]<html><body>Fatal error</body></html>)",
        "",
    };
    // A list cut off halfway, an HTML page, and a valid list with HTML after it are all refused.
    // Only the start of the message is compared, because the rest depends on the parser's own
    // error.
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        panel.setReply(QStringLiteral("get_live_categories"), ScriptedResponse::json(body));
        const auto error = failureOf(client()->liveCategories(kLimit));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->message().startsWith(QStringLiteral("FormatException: Failed to decode JSON body: "))) << error->message().toStdString();
    }
}

TEST_F(XtreamClientTest, BrokenTextCostsOnlyTheBrokenCharacters)
{
    LogCapture log;
    // One byte that is not UTF-8, one lone surrogate escape, and a pair that is whole.
    panel.setReply(QStringLiteral("get_series"),
        ScriptedResponse::json("[{\"name\":\"caf\xe9\"},{\"name\":\"A\\ud800B\"},{\"name\":\"\\ud83d\\ude00 \\udc00\"},{\"name\":\"ok\"}]"));
    const QList<XtreamSeries> rows = runTask(client()->series(std::nullopt, kLimit));
    ASSERT_EQ(rows.size(), 4);
    // The single byte E9 is Latin-1 for é but not valid UTF-8 here, so it alone becomes U+FFFD.
    EXPECT_EQ(rows[0].name, QStringLiteral("caf\uFFFD"));
    EXPECT_EQ(rows[1].name, QStringLiteral("A\uFFFDB"));
    // The whole pair d83d de00 joins into U+1F600, while the low surrogate after the space has no
    // partner and is replaced.
    EXPECT_EQ(rows[2].name, QStringLiteral("\U0001F600 \uFFFD"));
    EXPECT_EQ(rows[3].name, QStringLiteral("ok"));
    const QStringList warnings = log.linesContaining(QStringLiteral("malformed UTF-8"));
    ASSERT_EQ(warnings.size(), 1);
    // The text [{"name":"caf is 13 bytes long, so the bad byte sits at offset 13, counted from
    // zero.
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("first at byte 13"))) << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains(QStringLiteral("s3cret"))) << warnings[0].toStdString();
}

TEST_F(XtreamClientTest, OversizedRepliesAndTransportFailuresBecomeXtreamErrors)
{
    // A reply that declares more than any panel reply may hold is refused before its body is read.
    ScriptedResponse huge = ScriptedResponse::json("[]").withHeader("Content-Length", "300000000");
    // The body is two bytes; the declared 300000000 alone makes the reply too large.
    huge.withoutLength = true;
    panel.setReply(QStringLiteral("get_vod_streams"), huge);
    const auto tooLarge = failureOf(client()->vodStreams(std::nullopt, kLimit));
    ASSERT_TRUE(tooLarge);
    EXPECT_TRUE(tooLarge->message().contains(QStringLiteral("too large"))) << tooLarge->message().toStdString();

    // Needs a machine where nothing listens on loopback port 1, so that the connection is refused
    // at once.
    const ProviderEndpoint nowhere(kUser, kPassword, QStringLiteral("http://127.0.0.1:1"), AccountSourceType::xtream);
    const auto refused = failureOf(cache.clientFor(nowhere)->liveCategories(kLimit));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->message().contains(QStringLiteral("Connection refused"))) << refused->message().toStdString();
}

TEST(XtreamIpv6Test, APanelOnAnIpv6AddressIsReached)
{
    ScriptedHttpServer server;
    // A machine without IPv6 loopback skips the test, since a failure there would say nothing
    // about the client.
    if (!server.listen(0, QHostAddress::LocalHostIPv6)) GTEST_SKIP() << "no IPv6 loopback here";
    FakeXtreamPanel panel(server);
    panel.addAccount({kUser, kPassword});
    panel.setReply(QStringLiteral("get_live_categories"), ScriptedResponse::json(R"([{"category_id":"3"}])"));
    XtreamClientCache cache(std::make_shared<AppLogger>(), std::make_shared<ManualScheduler>());
    // The brackets keep the colons of the address apart from the one before the port.
    const ProviderEndpoint endpoint(kUser, kPassword, QStringLiteral("http://[::1]:") + QString::number(server.port()), AccountSourceType::xtream);
    EXPECT_EQ(runTask(cache.clientFor(endpoint)->liveCategories(kLimit)).size(), 1);
    EXPECT_EQ(runTask(cache.clientFor(endpoint)->accountInfo(kLimit)).user_info.status, QStringLiteral("Active"));
}

TEST_F(XtreamClientTest, SlowReplyThatKeepsMovingArrivesWhole)
{
    // The body is 61 bytes, so drips of 8 need eight pieces. Delays here are real time, while the
    // client's limit waits on the scheduler and does not move.
    ScriptedResponse slow = ScriptedResponse::json(R"([{"category_id":"1"},{"category_id":"2"},{"category_id":"3"}])");
    slow.headerDelay = Milliseconds(30);
    slow.dripBytes = 8;
    slow.dripInterval = Milliseconds(5);
    panel.setReply(QStringLiteral("get_series_categories"), slow);
    EXPECT_EQ(runTask(client()->seriesCategories(kLimit)).size(), 3);
}

TEST_F(XtreamClientTest, StalledReplyIsAbortedAtTheCallersLimit)
{
    ScriptedResponse stalled = ScriptedResponse::json(FakeXtreamPanel::categoryListOfSize(4000));
    // Part of the body arrives before the stall, so the limit has to cover reading the body and
    // not just waiting for the headers.
    stalled.stallAfter = 100;
    panel.setReply(QStringLiteral("get_live_categories"), stalled);
    std::optional<XtreamException> error;
    bool finished = false;
    // The closure must outlive the coroutine that reads its captures.
    auto call = [&]() -> QCoro::Task<> {
        try {
            co_await client()->liveCategories(Milliseconds(10000));
        } catch (const XtreamException& e) {
            error = e;
        }
        finished = true;
    };
    // A QCoro task starts running as soon as it is called, so the request goes out while the test
    // keeps control of the clock.
    auto task = call();
    // Time may move only once the panel has the request; otherwise the limit might not be running
    // yet.
    ASSERT_TRUE(waitUntil([&] { return panel.requests().size() == 1; }));
    // This stops at 9999 of 10000 ms, and events are processed as well, so that an abort one
    // millisecond early would be seen.
    scheduler->advance(Milliseconds(9999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    scheduler->advance(Milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("TimeoutException"))) << error->message().toStdString();
}

TEST_F(XtreamClientTest, LargeBodiesAreDecodedOnAWorker)
{
    struct Case {
        qsizetype size;
        bool onWorker;
    };
    // The switch lies at 131072 bytes, 128 × 1024: that size goes to a worker, one byte less is
    // decoded on the calling thread.
    for (const Case& c : {Case{131071, false}, Case{131072, true}}) {
        SCOPED_TRACE(c.size);
        const QByteArray body = FakeXtreamPanel::categoryListOfSize(c.size);
        ASSERT_EQ(body.size(), c.size);
        panel.setReply(QStringLiteral("get_live_categories"), ScriptedResponse::json(body));
        // Written by the reader, perhaps on another thread, and read only after runTask has
        // returned, when decoding is over.
        QThread* decodedOn = nullptr;
        std::function<std::size_t(const json::value&, JsonDecodeContext&)> reader = [&decodedOn](const json::value& root,
                                                                                        JsonDecodeContext& context) {
            decodedOn = QThread::currentThread();
            return readObjectList(root, context, JsonPath::root()).size();
        };
        // client() returns a temporary shared pointer, so this reference needs the cache to keep
        // the client alive.
        const XtreamHttpClient& http = client()->http();
        const std::size_t rows = runTask(const_cast<XtreamHttpClient&>(http).getDecoded<std::size_t>(
            http.buildActionUri(QStringLiteral("get_live_categories")), reader, kLimit));
        // Both bodies hold a single object, so the size in bytes decides the thread, not the
        // number of rows.
        EXPECT_EQ(rows, 1u);
        ASSERT_NE(decodedOn, nullptr);
        EXPECT_EQ(decodedOn != QThread::currentThread(), c.onWorker);
    }
}

TEST_F(XtreamClientTest, PerItemCallsNeedTheirIdAndSendIt)
{
    XtreamLiveStream noId;
    XtreamSeries noSeriesId;
    struct Missing {
        const char* name;
        // The calls return tasks of different types; running them inside failureOf gives them one
        // common signature.
        std::function<std::optional<XtreamException>()> call;
        QString message;
    };
    const std::vector<Missing> missing = {
        {"short guide", [&] { return failureOf(client()->shortEpg(noId, kLimit)); },
            QStringLiteral("RequestException(streamId is required for channelEpg requests.)")},
        {"guide table", [&] { return failureOf(client()->epgTable(noId, kLimit)); },
            QStringLiteral("RequestException(streamId is required for channelEpgTable requests.)")},
        {"series info", [&] { return failureOf(client()->seriesInfo(noSeriesId, kLimit)); },
            QStringLiteral("RequestException(seriesId is required for seriesInfo requests.)")},
    };
    for (const Missing& c : missing) {
        const auto error = c.call();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->message().toStdString(), c.message.toStdString());
    }
    // The missing id is found before anything is sent.
    EXPECT_TRUE(panel.requests().isEmpty());

    panel.setReply(QStringLiteral("get_short_epg"), ScriptedResponse::json(R"({"epg_listings":[{"title":"News","start":"2024-03-01 18:00:00"}]})"));
    panel.setReply(QStringLiteral("get_simple_data_table"), ScriptedResponse::json(R"({"epg_listings":[{"title":"A","now_playing":1}]})"));
    panel.setReply(QStringLiteral("get_series_info"), ScriptedResponse::json(R"({"info":{"name":"Show"},"episodes":{"1":[{"id":"5"}]}})"));
    XtreamLiveStream channel;
    channel.stream_id = 77;
    XtreamSeries show;
    show.series_id = 12;
    // value(0) gives a default entry for an empty list, so a lost row fails the comparison instead
    // of reading out of range.
    EXPECT_EQ(runTask(client()->shortEpg(channel, kLimit)).listings.value(0).title, QStringLiteral("News"));
    EXPECT_TRUE(runTask(client()->epgTable(channel, kLimit)).listings.value(0).now_playing);
    const XtreamSeriesInfo info = runTask(client()->seriesInfo(show, kLimit));
    EXPECT_EQ(info.info.name, QStringLiteral("Show"));
    ASSERT_EQ(info.episodes.size(), 1);
    // The episodes object becomes a list of pairs, its key first and the episodes under that key
    // second; the text id "5" reads as 5.
    EXPECT_EQ(info.episodes[0].second.value(0).id, 5);

    const auto requests = panel.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[0].rawQuery.endsWith("&action=get_short_epg&stream_id=77"));
    EXPECT_TRUE(requests[1].rawQuery.endsWith("&action=get_simple_data_table&stream_id=77"));
    EXPECT_TRUE(requests[2].rawQuery.endsWith("&action=get_series_info&series_id=12"));
}

TEST_F(XtreamClientTest, OneClientPerStoredUrlUserAndPassword)
{
    const auto first = cache.clientFor(endpoint());
    EXPECT_EQ(cache.clientFor(endpoint()), first);
    EXPECT_NE(cache.clientFor(endpoint(QStringLiteral("other"))), first);
    const ProviderEndpoint slashed(kUser, kPassword, panel.url() + u'/', AccountSourceType::xtream);
    EXPECT_NE(cache.clientFor(slashed), first); // stored fields are used exactly as they are

    // Starts after the working clients were made, so the single line expected below comes from the
    // broken one.
    LogCapture log;
    const ProviderEndpoint broken(kUser, kPassword, QStringLiteral("not a server"), AccountSourceType::xtream);
    EXPECT_THROW(cache.clientFor(broken), AppError);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("❌ XtreamCode initialization failed: "))) << log.lines().first().toStdString();
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("XtreamClientCache")));
}

TEST(XtreamClientRegistrationTest, ThePanelClientsAreOneCacheForTheRun)
{
    ServiceLocator& locator = ServiceLocator::instance();
    // The locator is one object for the whole process; it is reset before and after so that
    // registrations do not leak between tests.
    locator.reset();
    registerCoreServices(locator);
    registerDataSources(locator);
    const auto provider = locator.get<XtreamClientProvider>();
    EXPECT_NE(dynamic_cast<XtreamClientCache*>(provider.get()), nullptr);
    EXPECT_EQ(locator.get<XtreamClientProvider>(), provider);
    locator.reset();
}

// Succeeds with an empty ServerInfo and notes each URL it is asked for, which shows whether the
// use case got as far as its source.
class FixedServerInfoSource : public ServerInfoSource {
public:
    QCoro::Task<Result<ServerInfo>> getServerInfo(ProviderEndpoint endpoint) override
    {
        asked.append(endpoint.url());
        co_return Result<ServerInfo>::success(ServerInfo{});
    }
    QStringList asked;
};

TEST_F(XtreamClientTest, ServerInfoOfAPanelLine)
{
    const Result<ServerInfo> ok = runTask(xtreamServerInfo(cache, endpoint()));
    ASSERT_TRUE(ok.isSuccess()) << ok.errorMessage().toStdString();
    const ServerInfo& info = *ok.value();
    EXPECT_EQ(info.status, QStringLiteral("Active"));
    EXPECT_EQ(info.auth, 1);
    EXPECT_EQ(info.expDate, QStringLiteral("2030-01-01 00:00:00.000Z"));
    EXPECT_EQ(info.maxConnections, QStringLiteral("2"));
    EXPECT_EQ(info.port, QString::number(server.port()));
    EXPECT_EQ(panel.requests().last().rawQuery, QByteArray("username=alice&password=s3cret%26%23%2B%25+x"));

    struct Case {
        const char* name;
        ScriptedResponse reply;
        QString failure;
    };
    // Refusal is looked at before completeness: auth 0 without server_info is still a refusal,
    // while auth 1 without it, or lists in place of both objects, is a reply without account
    // information. In the 404 case the mask reads *** here, though the exception's own text
    // carries %2A%2A%2A.
    const std::vector<Case> cases = {
        {"refused credentials", ScriptedResponse::json(R"({"user_info":{"auth":0,"status":"Active"},"server_info":{}})"),
            QStringLiteral("Error fetching server info: The panel refused the user name or password")},
        {"auth false", ScriptedResponse::json(R"({"user_info":{"auth":"false"},"server_info":{}})"),
            QStringLiteral("Error fetching server info: The panel refused the user name or password")},
        {"wrong password", ScriptedResponse::json(R"({"user_info":{"auth":0}})"),
            QStringLiteral("Error fetching server info: The panel refused the user name or password")},
        {"html page", ScriptedResponse::html("<html>Captive portal</html>"),
            QStringLiteral("Error fetching server info: FormatException: Failed to decode JSON body: syntax error")},
        {"line only", ScriptedResponse::json(R"({"user_info":{"auth":1}})"),
            QStringLiteral("Error fetching server info: The panel's reply holds no account information")},
        {"parts as lists", ScriptedResponse::json(R"({"user_info":[],"server_info":[]})"),
            QStringLiteral("Error fetching server info: The panel's reply holds no account information")},
        {"not found", ScriptedResponse::text("", 404),
            QStringLiteral("Error fetching server info: RequestException(Request to ") + panel.url()
                + QStringLiteral("/player_api.php?username=***&password=*** failed with status code 404.)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The account request has no action, so its reply is set under a null name.
        panel.setReply(QString(), c.reply);
        const Result<ServerInfo> result = runTask(xtreamServerInfo(cache, endpoint()));
        EXPECT_FALSE(result.isSuccess());
        EXPECT_EQ(result.errorMessage().toStdString(), c.failure.toStdString());
    }

    // Unknown credentials: the panel's own refusal.
    const Result<ServerInfo> stranger = runTask(xtreamServerInfo(cache, endpoint(QStringLiteral("wrong"))));
    // The last case's 404 is still set, so the fake panel must turn down unknown credentials
    // before it looks at set replies.
    EXPECT_EQ(stranger.errorMessage(), QStringLiteral("Error fetching server info: The panel refused the user name or password"));

    auto source = std::make_shared<FixedServerInfoSource>();
    GetServerInfo useCase(source, std::make_shared<AppLogger>());
    EXPECT_EQ(runTask(useCase.call()).errorMessage(), QStringLiteral("Account info is required"));
    EXPECT_TRUE(source->asked.isEmpty());
    EXPECT_TRUE(runTask(useCase.call(endpoint())).isSuccess());
    EXPECT_EQ(source->asked, QStringList{panel.url()});
}

} // namespace
} // namespace tavelin

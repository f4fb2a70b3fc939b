/*
 * Drives the Stalker portal client against a fake portal on a scripted HTTP server, checking what
 * the client returns and what requests the portal saw. Two plain tests cover the endpoint list and
 * the id assignment without a network; the rest share a fixture and go through discovery,
 * handshake, catalogue, link and guide calls. The portal's fields may be changed between calls, so
 * a test can expire tokens or break one action in the middle of a sequence. Each test gets its own
 * server, portal and client, so counts of handshakes and actions start from nothing. Coroutines
 * run to their end through runTask, or overlap when they are started by hand and awaited with
 * waitUntil.
 */
#include "app/core/errors.h"
#include "app/providers/stalker/stalker_endpoint_candidates.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "tests/support/fake_stalker_portal.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::FakeStalkerPortal;
using testing::LogCapture;
using testing::ManualScheduler;
using testing::runTask;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;
using testing::waitUntil;

const QString kMac = QStringLiteral("00:1A:79:12:34:56");
const QString kAccount = QStringLiteral("stalker-account");

// Values keep the JSON type they are written with, so "7" and 7 give different rows. The tests mix
// both on purpose, since ids, genres and timestamps must be read from either. A key given twice
// would keep its last value.
json::object row(std::initializer_list<std::pair<json::string_view, json::value>> members)
{
    json::object out;
    for (const auto& [key, value] : members) out[key] = value;
    return out;
}

TEST(StalkerEndpointCandidates, CutsKnownScriptsAndCombinesBases)
{
    // The known script path is cut off first, which leaves the bare origin. Three bases (origin,
    // /c and /stalker_portal) times three scripts make nine addresses, and
    // /stalker_portal/server/load.php arises twice, so eight remain. The repeat keeps its earlier
    // place, because the order is the order in which discovery tries them.
    EXPECT_EQ(stalkerEndpointCandidates(QStringLiteral("http://portal.example:8080/stalker_portal/server/load.php")),
        (QStringList{QStringLiteral("http://portal.example:8080/portal.php"), QStringLiteral("http://portal.example:8080/server/load.php"),
            QStringLiteral("http://portal.example:8080/stalker_portal/server/load.php"), QStringLiteral("http://portal.example:8080/c/portal.php"),
            QStringLiteral("http://portal.example:8080/c/server/load.php"),
            QStringLiteral("http://portal.example:8080/c/stalker_portal/server/load.php"),
            QStringLiteral("http://portal.example:8080/stalker_portal/portal.php"),
            QStringLiteral("http://portal.example:8080/stalker_portal/stalker_portal/server/load.php")}));
    // Outer spaces and the last slash go, and a missing scheme becomes http. The path /mag/c is a
    // base of its own and comes first, so four bases times three scripts give twelve addresses,
    // less one repeat. Index 3 is therefore the first address of the second base, the origin.
    const QStringList withPath = stalkerEndpointCandidates(QStringLiteral(" portal.example/mag/c/ "));
    // origin + "/stalker_portal" + "/server/load.php" repeats an earlier one.
    ASSERT_EQ(withPath.size(), 11);
    EXPECT_EQ(withPath.first(), u"http://portal.example/mag/c/portal.php");
    EXPECT_EQ(withPath[3], u"http://portal.example/portal.php");
    // A scheme other than http or https is replaced by http, while https is kept.
    EXPECT_EQ(stalkerEndpointCandidates(QStringLiteral("ftp://portal.example/c")).first(), u"http://portal.example/c/portal.php");
    EXPECT_EQ(stalkerEndpointCandidates(QStringLiteral("https://localhost/")).first(), u"https://localhost/portal.php");
    // Refused are an empty text, a host with a space, a host without a dot and no host at all.
    // localhost above is accepted although it has no dot.
    for (const char* refused : {"", "http://portal example/c", "http://portal/c", "http://"}) {
        EXPECT_TRUE(stalkerEndpointCandidates(QString::fromLatin1(refused)).isEmpty()) << refused;
    }
}

TEST(StalkerIds, DuplicatesDropAndMissingIdsCountUpFromTheHash)
{
    // Rows 1 and 2 are the same id once as text and once as a number. Rows 3 and 4 have ids that
    // cannot be used, "0" and "abc", and share one command, so their hashes collide. Row 5 has no
    // command and falls back to its name.
    const QList<json::object> rows = {
        row({{"id", "7"}, {"name", "A"}}),
        row({{"id", 7}, {"name", "B"}}),
        row({{"id", "0"}, {"cmd", "ffmpeg http://x/1"}}),
        row({{"id", "abc"}, {"cmd", "ffmpeg http://x/1"}}),
        row({{"name", "Kanal"}}),
        row({{"id", " 12 "}, {"name", "C"}}),
    };
    // 1134593288 is 1e9 + FNV-1a 32 of the command modulo 1e9; 1481093880 that of the name.
    EXPECT_EQ(assignStalkerIds(rows), (QStringList{QStringLiteral("7"), QString(), QStringLiteral("1134593288"),
                                          QStringLiteral("1134593289"), QStringLiteral("1481093880"), QStringLiteral("12")}));
}

class StalkerPortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server listens before anything asks for its address. A fatal failure here keeps the
        // test body from running.
        ASSERT_TRUE(server.listen());
        // Covers what a genre list may hold: the catch-all "*", a plain entry, a numeric id with
        // "name" in place of "title", an empty title and a genre that no channel uses. Only 10 and
        // 20 end up as categories of their own.
        portal.liveGenres = json::array{row({{"id", "*"}, {"title", "All"}}), row({{"id", "10"}, {"title", "Haber"}}),
            row({{"id", 20}, {"name", "Spor"}}), row({{"id", "30"}, {"title", ""}}), row({{"id", "40"}, {"title", "Unused"}})};
        // The film categories are wrapped in an object under "data", while the genres are a bare
        // array, so both shapes are exercised.
        portal.movieCategories = json::object{{"data", json::array{row({{"id", "5"}, {"title", "Dram"}})}}};
        // Six rows give four channels. The second row with id 2 is a duplicate, and the row with
        // id 4 has neither a name nor a command. Genre 99 is not in the genre list, and id "0" has
        // to be replaced by a generated one.
        portal.channels = json::array{
            row({{"id", "1"}, {"name", "Haber Türk"}, {"tv_genre_id", "10"}, {"cmd", "ffmpeg http://stream.example/ch/1"},
                {"logo", "http://img/1.png"}, {"xmltv_id", "haber.tr"}}),
            row({{"id", "2"}, {"name", "Спорт"}, {"tv_genre_id", 20}, {"cmd", "http://stream.example/ch/2"}}),
            row({{"id", "3"}, {"name", "Lost genre"}, {"tv_genre_id", "99"}, {"cmd", "ffmpeg http://stream.example/ch/3"}}),
            row({{"id", "2"}, {"name", "Duplicate"}, {"tv_genre_id", "10"}}),
            row({{"id", "0"}, {"name", "No id"}, {"tv_genre_id", "10"}, {"cmd", "ffmpeg rtmp://stream.example/ch/x"}}),
            row({{"id", "4"}, {"tv_genre_id", "10"}}),
        };
        // The logo is the text "null", not a JSON null, and must still count as no picture. Rating
        // and year come as text, and the name is in "o_name".
        portal.movies = json::array{row({{"id", "100"}, {"o_name", "Film"}, {"category_id", "5"}, {"cmd", "/media/100.mpg"},
            {"logo", "null"}, {"rating_imdb", "7.5"}, {"year", "2020"}, {"actors", "A, B"}, {"genres_str", "Dram"}})};
    }

    QString portalUrl() const { return portal.portalUrl(QStringLiteral("/c/")); }

    // The server must stay declared before the portal, because members are built in declaration
    // order and the portal is built on the server.
    ScriptedHttpServer server;
    FakeStalkerPortal portal{server};
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    StalkerPortalClient client{std::make_shared<AppLogger>(), scheduler};
};

TEST_F(StalkerPortalTest, DiscoveryTriesCandidatesInOrderAndKeepsTheSession)
{
    // Mind the argument order: discoverEndpoint and checkProfile take the MAC first, session and
    // request take the portal address first. Both are QString, so a swap compiles.
    const std::optional<QString> endpoint = runTask(client.discoverEndpoint(kMac, portalUrl()));
    ASSERT_TRUE(endpoint.has_value());
    EXPECT_EQ(*endpoint, server.baseUrl() + QStringLiteral("/stalker_portal/server/load.php"));
    QList<QByteArray> paths;
    for (const auto& request : server.requests()) paths.append(request.path);
    // The path /c of the given address leads, followed by the origin. The sixth candidate answers,
    // and the remaining ones are not tried.
    EXPECT_EQ(paths, (QList<QByteArray>{"/c/portal.php", "/c/server/load.php", "/c/stalker_portal/server/load.php", "/portal.php",
                         "/server/load.php", "/stalker_portal/server/load.php"}));

    // Discovery has to perform a handshake to recognise an endpoint, and its token is kept as the
    // session. Asking for the session afterwards therefore adds no second handshake.
    const StalkerSession session = runTask(client.session(portalUrl(), kMac));
    EXPECT_EQ(session.endpoint, *endpoint);
    EXPECT_EQ(session.token, portal.issuedTokens().first());
    EXPECT_EQ(portal.handshakes(), 1);
}

TEST_F(StalkerPortalTest, ConcurrentSessionsShareOneDiscoveryAndFailureStoresNothing)
{
    int done = 0;
    // The coroutine reaches its captures through the closure object, so the lambda must be a named
    // local that lives until both tasks are done.
    auto open = [&]() -> QCoro::Task<> {
        co_await client.session(portalUrl(), kMac);
        ++done;
    };
    // A QCoro task starts running when it is called and goes on to its first suspension. The
    // second call thus arrives while the first is still waiting for the portal, and must join its
    // discovery.
    auto a = open();
    auto b = open();
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    EXPECT_EQ(portal.handshakes(), 1);

    // A host without a dot yields no candidates, so discovery has nothing to try and session
    // raises an error.
    const QString unknown = QStringLiteral("http://portal/c");
    try {
        runTask(client.session(unknown, kMac));
        ADD_FAILURE() << "a portal without candidates has no session";
    } catch (const AppError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Stalker portal handshake failed for http://portal/c"));
    }
    // checkProfile turns the same failure into false instead of raising, and the portal that works
    // is not affected by it.
    EXPECT_FALSE(runTask(client.checkProfile(kMac, unknown)));
    EXPECT_TRUE(runTask(client.checkProfile(kMac, portalUrl())));
}

TEST_F(StalkerPortalTest, EveryRequestIdentifiesTheBoxAndCarriesItsToken)
{
    ASSERT_TRUE(runTask(client.checkProfile(kMac, portalUrl())));
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2);
    for (const auto& request : requests) {
        EXPECT_TRUE(request.header("User-Agent").contains("MAG200 stbapp ver: 2 rev: 250"));
        EXPECT_EQ(request.header("Cookie"), "mac=" + kMac.toUtf8() + "; stb_lang=en; timezone=Europe/Istanbul");
    }
    // The profile request comes last, so the one before it is the handshake that succeeded. A
    // handshake has no token yet and must send neither an Authorization header nor a token value.
    const auto& handshake = requests[requests.size() - 2];
    EXPECT_FALSE(handshake.hasHeader("Authorization"));
    EXPECT_EQ(handshake.queryValue(QStringLiteral("token")), QString());
    const auto& profile = requests.last();
    EXPECT_EQ(profile.header("Authorization"), "Bearer " + portal.issuedTokens().first().toUtf8());
    // The raw query is compared, not the parsed values, so this also fixes the order: the common
    // JsHttpRequest parameter first, then the pairs as the caller lists them.
    EXPECT_TRUE(profile.rawQuery.startsWith("JsHttpRequest=1-xml&type=stb&action=get_profile"));
}

TEST_F(StalkerPortalTest, AnExpiredTokenCostsOneHandshakeAndOneRepeat)
{
    ASSERT_TRUE(runTask(client.checkProfile(kMac, portalUrl())));
    // Only the portal forgets its tokens. The client still holds its session, so the next session
    // call hands out the dead token without a new handshake.
    portal.expireTokens();
    LogCapture log;
    const StalkerSession stale = runTask(client.session(portalUrl(), kMac));
    const StalkerQuery query{{QStringLiteral("type"), QStringLiteral("stb")}, {QStringLiteral("action"), QStringLiteral("get_profile")}};
    const std::optional<json::object> reply = runTask(client.request(portalUrl(), kMac, stale, query));
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->contains("js"));
    // The refused request, the new handshake and the repeat, in this order and with nothing
    // between them.
    EXPECT_EQ(portal.actions().mid(portal.actions().size() - 3),
        (QStringList{QStringLiteral("stb/get_profile"), QStringLiteral("stb/handshake"), QStringLiteral("stb/get_profile")}));
    // The renewed token must replace the stored one, or each later request would be refused first
    // and cost another handshake.
    EXPECT_EQ(runTask(client.session(portalUrl(), kMac)).token, portal.issuedTokens().last());

    // When the repeat is refused too there is no further retry.
    portal.expireTokens();
    portal.brokenActions.insert(QStringLiteral("handshake"));
    const int before = static_cast<int>(portal.actions().size());
    const StalkerSession current = runTask(client.session(portalUrl(), kMac));
    // The caller gets the refused reply itself, an object without "js", not an empty optional.
    // Code that uses request has to look for "js" as well.
    EXPECT_FALSE(runTask(client.request(portalUrl(), kMac, current, query)).value().contains("js"));
    EXPECT_EQ(portal.actions().size() - before, 2);
    // The capture has been running since before the first refusal, so it holds the log lines of
    // the renewal and of the failed renewal. Neither a token nor the MAC may appear in them.
    for (const QString& line : log.lines()) {
        for (const QString& token : portal.issuedTokens()) EXPECT_FALSE(line.contains(token)) << line.toStdString();
        EXPECT_FALSE(line.contains(kMac)) << line.toStdString();
    }
}

TEST_F(StalkerPortalTest, CatalogueMapsIdsCategoriesAndFilms)
{
    // The last argument is the label of the category that collects channels without a known genre.
    const StalkerCatalog catalog = runTask(client.catalogFor(kAccount, kMac, portalUrl(), QStringLiteral("Tümü")));

    QStringList names;
    QStringList ids;
    for (const LiveStream& channel : catalog.channels) {
        names.append(channel.name);
        ids.append(channel.streamId.value_or(QString()));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Haber Türk"), QStringLiteral("Спорт"), QStringLiteral("Lost genre"), QStringLiteral("No id")}));
    EXPECT_EQ(ids.mid(0, 3), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // The name "No id" has a generated id: 1000000000 plus a hash below 1000000000, hence ten
    // digits with a leading 1.
    EXPECT_TRUE(ids[3].startsWith(u'1') && ids[3].size() == 10);
    const LiveStream& first = catalog.channels[0];
    // The catalogue carries no playable address. That comes from createLink, which looks up the
    // stored command when something is to be played.
    EXPECT_EQ(first.url, QString());
    EXPECT_EQ(first.iconUrl, QStringLiteral("http://img/1.png"));
    EXPECT_EQ(first.channelId, QStringLiteral("haber.tr"));
    EXPECT_EQ(first.categoryId, u"10");
    EXPECT_EQ(catalog.channels[1].categoryId, u"20");
    // Genre 99 is unknown, so the channel moves to the catch-all category and does not disappear
    // from the lists.
    EXPECT_EQ(catalog.channels[2].categoryId, u"stalker_all");
    // Genres "*", 30 with its empty title and 40 without channels are left out. The catch-all
    // comes last.
    EXPECT_EQ(catalog.liveCategories,
        (QList<MediaCategory>{{QStringLiteral("10"), QStringLiteral("Haber")}, {QStringLiteral("20"), QStringLiteral("Spor")},
            {QStringLiteral("stalker_all"), QStringLiteral("Tümü")}}));

    ASSERT_EQ(catalog.movies.size(), 1);
    const Movie& film = catalog.movies[0];
    EXPECT_EQ(film.name, u"Film");
    EXPECT_EQ(film.streamId, u"100");
    EXPECT_EQ(film.categoryId, u"5");
    EXPECT_DOUBLE_EQ(film.rating, 7.5);
    EXPECT_EQ(film.icon, QString());
    EXPECT_EQ(film.coverBig, QString());
    EXPECT_EQ(film.releaseDate, u"2020");
    EXPECT_EQ(film.cast, u"A, B");
    EXPECT_EQ(catalog.movieCategories, (QList<MediaCategory>{{QStringLiteral("5"), QStringLiteral("Dram")}}));
}

TEST_F(StalkerPortalTest, PagingFollowsTotalsAndStopsAtAnEmptyPage)
{
    json::array many;
    // The ids differ, so no row is lost to the duplicate check and the channel count equals the
    // rows read.
    for (int i = 1; i <= 30; ++i) many.push_back(row({{"id", i}, {"name", json::string("C" + std::to_string(i))}}));
    portal.channels = many;
    EXPECT_EQ(runTask(client.catalogFor(kAccount, kMac, portalUrl())).channels.size(), 30);
    // The total of 30 is reached with page 3, so no fourth page is requested to find the end.
    EXPECT_EQ(portal.actions().filter(QStringLiteral("itv/get_ordered_list")),
        (QStringList{QStringLiteral("itv/get_ordered_list?p=1"), QStringLiteral("itv/get_ordered_list?p=2"),
            QStringLiteral("itv/get_ordered_list?p=3")}));

    // Without totals the pages run until one comes back empty.
    portal.totalFromRows = false;
    portal.pageSize.reset();
    // A second catalogFor loads again even though a catalogue is stored, so the earlier requests
    // are subtracted. Three pages hold rows and the fourth is the empty one that ends the list.
    const int before = static_cast<int>(portal.actions().filter(QStringLiteral("itv/get_ordered_list")).size());
    EXPECT_EQ(runTask(client.catalogFor(kAccount, kMac, portalUrl())).channels.size(), 30);
    EXPECT_EQ(portal.actions().filter(QStringLiteral("itv/get_ordered_list")).size() - before, 4);
}

TEST_F(StalkerPortalTest, ListsStopAtTwoHundredPages)
{
    json::array many;
    // With one row a page and no total, 205 rows would need more than 200 requests. The cap leaves
    // the last five out, and a portal that never sends an empty page cannot keep the load running
    // forever. The equal names do no harm, because only ids are checked for repeats.
    for (int i = 1; i <= 205; ++i) many.push_back(row({{"id", i}, {"name", "C"}}));
    portal.channels = many;
    portal.totalFromRows = false;
    portal.pageSize = 1;
    LogCapture log;
    EXPECT_EQ(runTask(client.catalogFor(kAccount, kMac, portalUrl())).channels.size(), 200);
    // The cut is not an error: the load succeeds with what it has and leaves one line in the log.
    EXPECT_EQ(log.linesContaining(QStringLiteral("[STALKER] itv list cut at 200 pages (200 rows read); the rest of the catalogue is not loaded")).size(), 1);
}

TEST_F(StalkerPortalTest, BrokenFilmsLeaveChannelsButABrokenChannelPageFailsTheLoad)
{
    // A broken action is named by type and action, and may be narrowed to one page with "?p=2" as
    // further down.
    portal.brokenActions.insert(QStringLiteral("vod/get_ordered_list"));
    LogCapture log;
    const StalkerCatalog catalog = runTask(client.catalogFor(kAccount, kMac, portalUrl()));
    EXPECT_EQ(catalog.channels.size(), 4);
    EXPECT_TRUE(catalog.movies.isEmpty());
    // The page and its one repeat after a new handshake.
    EXPECT_EQ(log.linesContaining(QStringLiteral("[STALKER] vod/get_ordered_list failed: ")).size(), 2);

    // The first page alone is not the catalogue: the load fails and the
    // catalogue loaded before stays.
    json::array many;
    for (int i = 1; i <= 30; ++i) many.push_back(row({{"id", i}, {"name", json::string("C" + std::to_string(i))}}));
    portal.channels = many;
    // Assigning replaces the whole set, so the film list works again and only page 2 of the
    // channels fails.
    portal.brokenActions = {QStringLiteral("itv/get_ordered_list?p=2")};
    try {
        runTask(client.catalogFor(kAccount, kMac, portalUrl()));
        ADD_FAILURE() << "a catalogue with a missing page passed as loaded";
    } catch (const AppError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Stalker portal itv list failed at page 2 of the catalogue"));
    }
    // Four channels are those of the first load. A failed load must leave the stored catalogue
    // alone, since createLink takes its commands from it.
    EXPECT_EQ(client.storedCatalog(kAccount)->channels.size(), 4);
}

TEST_F(StalkerPortalTest, ARenewedTokenServesTheRestOfTheLoad)
{
    json::array many;
    for (int i = 1; i <= 30; ++i) many.push_back(row({{"id", i}, {"name", json::string("C" + std::to_string(i))}}));
    portal.channels = many;
    // The tokens die once the genres have been answered, so the load meets the refusal halfway and
    // not at its first request.
    portal.expireTokensAfter = QStringLiteral("itv/get_genres");
    EXPECT_EQ(runTask(client.catalogFor(kAccount, kMac, portalUrl())).channels.size(), 30);
    // One handshake to start, one when the token died; every request after
    // that carries the new token.
    ASSERT_EQ(portal.handshakes(), 2);
    const QByteArray renewed = "Bearer " + portal.issuedTokens().last().toUtf8();
    const auto requests = server.requests();
    // Starts at the end so that a missing handshake makes the assertion below fail. Otherwise the
    // last loop would run over nothing and pass.
    qsizetype after = requests.size();
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        if (requests[i].queryValue(QStringLiteral("action")) == QStringLiteral("handshake")) {
            after = i + 1;
            break;
        }
    }
    ASSERT_LT(after, requests.size());
    for (qsizetype i = after; i < requests.size(); ++i) EXPECT_EQ(requests[i].header("Authorization"), renewed) << requests[i].rawQuery.toStdString();
}

TEST_F(StalkerPortalTest, OnlyARealProfileMakesTheBoxActive)
{
    struct Case {
        const char* reply;
        bool active;
    };
    // A box is active when "js" is an object with an id that is not null and its status is 0 or
    // absent. Ids and status may be text or numbers, and the MAC in the reply need not match the
    // one sent. An empty "js" of whatever type, an error reply and a status of 2 all count as
    // inactive.
    const Case cases[] = {
        {R"({"js":{"id":"77","status":0,"mac":"00:1A:79:00:00:01"}})", true},
        {R"({"js":{"id":77,"status":"0"}})", true},
        {R"({"js":{"id":"77"}})", true},
        {R"({"js":{}})", false},
        {R"({"js":[]})", false},
        {R"({"js":""})", false},
        {R"({"error":"Access denied"})", false},
        {R"({"js":{"id":null,"status":1,"msg":"Your STB is blocked"}})", false},
        {R"({"js":{"id":"77","status":2}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        portal.profileReply = parseJson(c.reply);
        EXPECT_EQ(runTask(client.checkProfile(kMac, portalUrl())), c.active);
    }
}

TEST_F(StalkerPortalTest, RepliesAboveTheCapAreRefused)
{
    // The announced length is one byte above the cap while the body is only "{}". The refusal thus
    // rests on the header alone, before a large body would have to be read.
    ScriptedResponse huge = ScriptedResponse::json("{}").withHeader("Content-Length", QByteArray::number(StalkerPortalClient::kReplyCap + 1));
    huge.withoutLength = true;
    server.on("/huge/load.php", huge);
    LogCapture log;
    const StalkerQuery query{{QStringLiteral("type"), QStringLiteral("stb")}, {QStringLiteral("action"), QStringLiteral("handshake")}};
    // Called directly with an endpoint, get needs no discovery and no session. A failure comes
    // back as an empty optional with one log line, not as an exception.
    EXPECT_FALSE(runTask(client.get(server.baseUrl() + QStringLiteral("/huge/load.php"), kMac, std::nullopt, query)).has_value());
    const QStringList failures = log.linesContaining(QStringLiteral("[STALKER] stb/handshake failed: "));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Reply too large (") + QString::number(StalkerPortalClient::kReplyCap + 1)))
        << failures[0].toStdString();
}

TEST_F(StalkerPortalTest, RepliesWithoutCharsetAreReadAsUtf8AndLatin1OnlyAsFallback)
{
    struct Case {
        QByteArray charset;
        QByteArray encoding;
        bool strayByte;
    };
    // The first field is the charset the portal declares, the second the encoding it really uses.
    // Without a declaration UTF-8 is tried first, and Latin-1 bytes such as those of "Ç" and "ü"
    // must still come out right.
    for (const Case& c : {Case{"", "utf-8", false}, Case{"utf-8", "utf-8", false}, Case{"", "ISO-8859-1", false},
             Case{"windows-1254", "windows-1254", false}, Case{"", "utf-8", true}, Case{"utf-8", "utf-8", true}}) {
        SCOPED_TRACE(c.charset.toStdString() + " / " + c.encoding.toStdString() + (c.strayByte ? " with a stray byte" : ""));
        portal.charset = c.charset;
        portal.bodyEncoding = c.encoding;
        // One byte that is no UTF-8 in an otherwise UTF-8 page costs that character only.
        portal.rawReplacements = {{"~", c.strayByte ? "\xFF" : "~"}};
        portal.channels = json::array{row({{"id", "1"}, {"name", "Çocuk Müzik"}})};
        // Cyrillic letters exist in neither ISO-8859-1 nor windows-1254, so this row is added for
        // UTF-8 only.
        if (c.encoding == "utf-8") portal.channels.push_back(row({{"id", "2"}, {"name", "Спорт~"}}));
        const StalkerCatalog catalog = runTask(client.catalogFor(kAccount, kMac, portalUrl()));
        ASSERT_GE(catalog.channels.size(), 1);
        // Also guards the stray byte case: rereading the whole page as Latin-1 would garble this
        // name too.
        EXPECT_EQ(catalog.channels[0].name, QStringLiteral("Çocuk Müzik"));
        if (c.encoding == "utf-8") {
            ASSERT_EQ(catalog.channels.size(), 2);
            EXPECT_EQ(catalog.channels[1].name, c.strayByte ? QStringLiteral("Спорт\uFFFD") : QStringLiteral("Спорт~"));
        }
    }
}

TEST_F(StalkerPortalTest, CreateLinkTakesTheAddressOutOfTheCommand)
{
    // Without a catalogue yet the link step loads one for the commands.
    const std::optional<StalkerLink> live = runTask(client.createLink(kAccount, QStringLiteral("live"), kMac, portalUrl(), QStringLiteral("1")));
    ASSERT_TRUE(live.has_value());
    EXPECT_EQ(live->url, u"http://stream.example/ch/1");
    EXPECT_EQ(live->headers.size(), 1);
    EXPECT_TRUE(live->headers.find(QStringLiteral("User-Agent"))->contains(u"MAG200"));
    // The link request follows the catalogue load, so it is the last one. The command is sent
    // whole, with its "ffmpeg" prefix; the address is cut out of the answer only.
    const auto lastLink = server.requests().last();
    EXPECT_EQ(lastLink.queryValue(QStringLiteral("type")), QStringLiteral("itv"));
    EXPECT_EQ(lastLink.queryValue(QStringLiteral("cmd")), QStringLiteral("ffmpeg http://stream.example/ch/1"));
    EXPECT_EQ(lastLink.queryValue(QStringLiteral("forced_storage")), QStringLiteral("undefined"));
    EXPECT_EQ(lastLink.queryValue(QStringLiteral("disable_ad")), QStringLiteral("0"));
    // One first page for the channels and one for the films, so a single load took place.
    EXPECT_EQ(portal.actions().filter(QStringLiteral("get_ordered_list?p=1")).size(), 2);

    // This command is a bare address without a prefix and is taken as it is.
    EXPECT_EQ(runTask(client.createLink(kAccount, QStringLiteral("live"), kMac, portalUrl(), QStringLiteral("2")))->url,
        u"http://stream.example/ch/2");
    // An id that the catalogue does not hold gives an empty result, not an exception.
    EXPECT_FALSE(runTask(client.createLink(kAccount, QStringLiteral("live"), kMac, portalUrl(), QStringLiteral("404"))).has_value());

    struct Case {
        const char* answer;
        std::optional<QString> url;
    };
    const Case cases[] = {
        {"ffmpeg rtmp://stream.example/live/x", QStringLiteral("rtmp://stream.example/live/x")},
        {" http://stream.example/vod/100.mkv ", QStringLiteral("http://stream.example/vod/100.mkv")},
        // The last word is no address, so the answer stays whole, and a
        // whole answer that is no network address never reaches the player.
        {"ffmpeg /media/100.mpg", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // From here on the portal answers with this text, whatever command it is sent.
        portal.linkReply = QString::fromUtf8(c.answer);
        const std::optional<StalkerLink> film = runTask(client.createLink(kAccount, QStringLiteral("movie"), kMac, portalUrl(), QStringLiteral("100")));
        // The type "movie" is "vod" in the portal's terms. The request is made in the refused
        // cases too, because the decision falls on the answer.
        EXPECT_EQ(server.requests().last().queryValue(QStringLiteral("type")), QStringLiteral("vod"));
        EXPECT_EQ(film ? std::optional<QString>(film->url) : std::nullopt, c.url);
    }
}

TEST_F(StalkerPortalTest, ShortGuideReadsEntriesAndNeverRaises)
{
    // Start and stop come once as text and once as a number. The second row has no name, so its
    // "t_time" becomes the title, and its start of "0" means no time. The third entry is not an
    // object and is skipped, which leaves two programmes.
    portal.shortEpg = json::array{row({{"name", "Haberler"}, {"descr", "Gündem"}, {"start_timestamp", "1700000000"}, {"stop_timestamp", 1700003600}}),
        row({{"t_time", "21:00"}, {"start_timestamp", "0"}}), json::value("not a map")};
    const QList<EpgProgram> programmes = runTask(client.shortEpg(QStringLiteral("1"), kMac, portalUrl()));
    ASSERT_EQ(programmes.size(), 2);
    EXPECT_EQ(programmes[0].title, QStringLiteral("Haberler"));
    EXPECT_EQ(programmes[0].description, QStringLiteral("Gündem"));
    EXPECT_EQ(programmes[0].startTime, Instant::fromMicrosecondsSinceEpoch(1700000000LL * 1000000));
    EXPECT_EQ(programmes[0].endTime, Instant::fromMicrosecondsSinceEpoch(1700003600LL * 1000000));
    EXPECT_EQ(programmes[1].title, QStringLiteral("21:00"));
    EXPECT_FALSE(programmes[1].startTime.has_value());
    EXPECT_TRUE(server.requests().last().queryValue(QStringLiteral("ch_id")) == QStringLiteral("1"));

    LogCapture log;
    // The address for which session raises an error gives an empty guide here, with the message in
    // the log only.
    EXPECT_TRUE(runTask(client.shortEpg(QStringLiteral("1"), kMac, QStringLiteral("http://portal/c"))).isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("Stalker portal handshake failed for http://portal/c")).size(), 1);
}

TEST_F(StalkerPortalTest, ShortGuideTimesPastTheDateRangeAreLeftOut)
{
    // In microseconds these lie beyond what 64 bits hold.
    portal.shortEpg = json::array{row({{"name", "Far"}, {"start_timestamp", "9223372036854775807"}, {"stop_timestamp", 99999999999999LL}}),
        row({{"name", "Edge"}, {"start_timestamp", 8640000000000LL}, {"stop_timestamp", "8640000000001"}})};
    const QList<EpgProgram> programmes = runTask(client.shortEpg(QStringLiteral("1"), kMac, portalUrl()));
    ASSERT_EQ(programmes.size(), 2);
    EXPECT_EQ(programmes[0].title, QStringLiteral("Far"));
    EXPECT_FALSE(programmes[0].startTime.has_value());
    EXPECT_FALSE(programmes[0].endTime.has_value());
    EXPECT_EQ(programmes[1].startTime, Instant::fromMicrosecondsSinceEpoch(8640000000000LL * 1000000));
    EXPECT_FALSE(programmes[1].endTime.has_value());
}

TEST_F(StalkerPortalTest, ConcurrentCatalogueLoadsShareOneLoadAndForgetDropsTheCommands)
{
    int done = 0;
    // As with the sessions, the closure has to outlive both tasks, and both are started before
    // either is awaited.
    auto load = [&]() -> QCoro::Task<> {
        co_await client.catalogFor(kAccount, kMac, portalUrl());
        ++done;
    };
    auto a = load();
    auto b = load();
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    // The genres are requested once per load, so their count tells how many loads have run.
    EXPECT_EQ(portal.actions().filter(QStringLiteral("itv/get_genres")).size(), 1);
    EXPECT_TRUE(client.storedCatalog(kAccount).has_value());

    client.forgetCatalog(kAccount);
    EXPECT_FALSE(client.storedCatalog(kAccount).has_value());
    // With the commands gone, the link step has to load the catalogue again, which raises the
    // count to two.
    ASSERT_TRUE(runTask(client.createLink(kAccount, QStringLiteral("live"), kMac, portalUrl(), QStringLiteral("1"))).has_value());
    EXPECT_EQ(portal.actions().filter(QStringLiteral("itv/get_genres")).size(), 2);
}

} // namespace
} // namespace tavelin

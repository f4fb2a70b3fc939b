/*
 * Tests how a typed address and login become a provider account, from pure string rules up to the
 * complete resolver. An address is expanded into an ordered list of candidate origins, the probe
 * asks them for /player_api.php in batches of three, and the resolver maps the outcome to an
 * endpoint or an error key. A MAC on a portal address goes to portal discovery instead. Requests
 * run over real loopback sockets while time comes from a ManualScheduler, so timeouts pass without
 * waiting. Servers must listen before routes to them are added, and the route overrides are static
 * state of HttpClient that outlives a test unless cleared.
 */
#include "app/core/http_client.h"
#include "app/providers/resolution/endpoint_probe.h"
#include "app/providers/resolution/provider_endpoint_resolver.h"
#include "app/providers/resolution/xtream_base_candidates.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "tests/support/fake_stalker_portal.h"
#include "tests/support/fake_xtream_panel.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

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

const QString kUser = QStringLiteral("alice");
// The characters are picked to break a badly encoded query: a raw & would end the value, # would
// start a fragment, + may be read back as a space and % starts an escape. The inner space must
// also survive trimming.
const QString kPassword = QStringLiteral("p&ss#+% word");
const QString kHost = QStringLiteral("panel.example");

// Builds the expected lists from plain literals. QStringList equality compares element by element,
// so the order given here is part of what is tested.
QStringList origins(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts) list.append(QString::fromUtf8(text));
    return list;
}

TEST(XtreamBaseCandidates, OrderPortsAndSchemes)
{
    // Bare http and https come first, then http with explicit ports, then https with explicit
    // ports: 14 origins. Port 80 and 443 appear again in spelled-out form. The batch and probe
    // counts in the tests further down follow from this length and order, so a change here moves
    // those numbers too.
    const QStringList withoutPort = origins({"http://panel.example", "https://panel.example", "http://panel.example:8080",
        "http://panel.example:80", "http://panel.example:8000", "http://panel.example:2082", "http://panel.example:2086",
        "http://panel.example:2095", "http://panel.example:25461", "https://panel.example:443", "https://panel.example:2083",
        "https://panel.example:2087", "https://panel.example:2096", "https://panel.example:8443"});
    // The https entries of the list above in the same relative order, 6 in total.
    const QStringList httpsOnly = origins({"https://panel.example", "https://panel.example:443", "https://panel.example:2083",
        "https://panel.example:2087", "https://panel.example:2096", "https://panel.example:8443"});
    struct Case {
        const char* typed;
        QStringList expected;
    };
    // Scheme and host are lowercased, and path, query and fragment are dropped. A port that is the
    // default of its scheme counts as no port, so http with :80 gives the full list. Another port
    // is tried first and the bare host after it: panel.example:25461 gives http and https on
    // 25461, then http and https without a port. Input without a host gives an empty list.
    const std::vector<Case> cases = {
        {"panel.example", withoutPort},
        {"  http://Panel.Example:80/c/index.php?x=1#top ", withoutPort},
        {"http://panel.example:8080/some/path", origins({"http://panel.example:8080", "https://panel.example:8080", "http://panel.example",
                                                    "https://panel.example"})},
        {"panel.example:25461", origins({"http://panel.example:25461", "https://panel.example:25461", "http://panel.example",
                                    "https://panel.example"})},
        // A user who typed https never has the password sent in clear.
        {"https://panel.example", httpsOnly},
        {"HTTPS://panel.example:443/", httpsOnly},
        {"https://panel.example:8080/path", origins({"https://panel.example:8080", "https://panel.example"})},
        {"", {}},
        {"   ", {}},
        {"http://", {}},
        {"http://:8080", {}},
        {"[2001:DB8::5]:8080", origins({"http://[2001:db8::5]:8080", "https://[2001:db8::5]:8080", "http://[2001:db8::5]",
                                   "https://[2001:db8::5]"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(xtreamBaseCandidates(QString::fromUtf8(c.typed)), c.expected);
    }
}

TEST(PortalAddressRules, PortalPathsAndMacs)
{
    // The match ignores case and works without a scheme. The /c part has to be a whole path
    // segment, which is why /cat is refused, and player_api.php belongs to a panel login, not a
    // portal.
    const std::vector<std::pair<const char*, bool>> portals = {
        {"http://portal.example/c/", true},
        {"portal.example:8080/c", true},
        {" HTTP://portal.example/STALKER_PORTAL/server/load.php ", true},
        {"http://portal.example/portal.php", true},
        {"http://portal.example/server/load.php", true},
        {"http://portal.example/", false},
        {"http://portal.example/player_api.php", false},
        {"http://portal.example/cat", false},
    };
    for (const auto& [text, expected] : portals) EXPECT_EQ(looksLikePortalUrl(QString::fromUtf8(text)), expected) << text;

    // Six groups of two hex digits joined by colons, in either case, with outer blanks ignored.
    // Dashes, five or seven groups and a G are refused.
    const std::vector<std::pair<const char*, bool>> macs = {
        {"00:1A:79:ab:cd:EF", true},
        {"  00:1a:79:00:00:01 ", true},
        {"00-1A-79-AB-CD-EF", false},
        {"00:1A:79:AB:CD", false},
        {"00:1A:79:AB:CD:EF:00", false},
        {"00:1G:79:AB:CD:EF", false},
        {"", false},
    };
    for (const auto& [text, expected] : macs) EXPECT_EQ(isMacAddress(QString::fromUtf8(text)), expected) << text;
}

TEST(EndpointProbeResult, InactiveLines)
{
    // A fixed instant keeps the expiry offsets below exact, independent of the machine's clock.
    const Instant now = Instant::fromUtcFields(2026, 1, 15, 12, 0, 0).value();
    struct Case {
        std::optional<QString> status;
        std::optional<Instant> expiry;
        bool inactive;
    };
    // A line is inactive if either its status or its expiry says so: Banned counts even with a day
    // left, and a past expiry counts without a status. The expiry bound is inclusive, so an expiry
    // equal to now is already inactive while one second later is not. Unknown, empty or absent
    // statuses do not block the line.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, false},
        {QStringLiteral(" Active "), std::nullopt, false},
        {QStringLiteral("UNKNOWN"), now.addSeconds(60), false},
        {QStringLiteral(""), now.addSeconds(1), false},
        {QStringLiteral("Banned"), now.addSeconds(86400), true},
        {QStringLiteral("Expired"), std::nullopt, true},
        {QStringLiteral("Active"), now, true},
        {std::nullopt, now.addSeconds(-60), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.value_or(QStringLiteral("<none>")).toStdString());
        EndpointProbeResult result;
        result.status = c.status;
        result.expiresAt = c.expiry;
        EXPECT_EQ(result.isInactive(now), c.inactive);
    }
}

// Fixed ports cannot be served on loopback, so every candidate origin of the
// typed host is routed to one of a few local servers by role.
class EndpointProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listening comes first because the routes are built from server.url(). A failed assertion
        // here ends SetUp, and gtest then skips the test body.
        for (ScriptedHttpServer* server : {&accepting, &refusing, &missing, &silent}) ASSERT_TRUE(server->listen());
        acceptingPanel.addAccount({kUser, kPassword});
        // No account on the refusing panel: it answers {"user_info":{"auth":0}}.
        silent.onAny([](const testing::RecordedRequest&) {
            ScriptedResponse response;
            // The connection stays open without an answer, so a probe sent here ends through its
            // own timeout on the manual clock.
            response.neverRespond = true;
            return response;
        });
    }
    // The overrides are static, so without this the next test in the process would inherit routes
    // to servers that no longer exist.
    void TearDown() override { HttpClient::clearRouteOverrides(); }

    static void route(const QString& origin, const ScriptedHttpServer& server)
    {
        const QUrl url(origin);
        HttpClient::addRouteOverride(url.scheme(), url.host(), url.port(url.scheme() == u"https" ? 443 : 80), server.url());
    }
    // Every candidate of `typed` goes to `fallback` unless `roles` names it.
    void routeAll(const QString& typed, const ScriptedHttpServer& fallback, const std::map<QString, const ScriptedHttpServer*>& roles = {})
    {
        for (const QString& candidate : xtreamBaseCandidates(typed)) route(candidate, fallback);
        // Roles are applied after the fallback so that they replace it for the origins they name.
        // Tests that call routeAll twice for one host rely on the same replacement.
        for (const auto& [candidate, server] : roles) route(candidate, *server);
    }

    // The count runs over the server's whole life, so a test with several searches sees their sum.
    static int probesOf(const ScriptedHttpServer& server) { return server.requestCount("/player_api.php"); }

    // Declared before the probe, whose initializer reads it; members are initialized in
    // declaration order. The servers likewise stand before the panels that refer to them.
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    EndpointProbe probe{scheduler->clock(), scheduler};
    ScriptedHttpServer accepting;
    ScriptedHttpServer refusing;
    ScriptedHttpServer missing;
    ScriptedHttpServer silent;
    FakeXtreamPanel acceptingPanel{accepting};
    FakeXtreamPanel refusingPanel{refusing};
};

TEST_F(EndpointProbeTest, ProbeReadsTheLoginAnswer)
{
    struct Case {
        const char* name;
        ScriptedResponse reply;
        XtreamProbeOutcome outcome;
        std::optional<QString> status;
        std::optional<Instant> expiry;
    };
    // The panel reports expiry in seconds, while Instant is built from microseconds, hence the
    // factor of one million.
    const Instant expiry = Instant::fromMicrosecondsSinceEpoch(1893456000LL * 1000000);
    auto json = [](const char* body, int status = 200) { return ScriptedResponse::json(body, status); };
    // Three results are told apart. A JSON object whose user_info is itself an object came from a
    // panel: auth of 1, "1", true or 1.0 is ok, anything else including a missing auth is badAuth.
    // Other shapes, HTML and a 403 with a perfect body are unreachable. An unusable status or
    // expiry, such as 5, "0", -5 or "soon", becomes no value and does not spoil an accepted login.
    const std::vector<Case> cases = {
        {"auth 1", json(R"({"user_info":{"auth":1,"status":"Active","exp_date":"1893456000"}})"), XtreamProbeOutcome::ok, QStringLiteral("Active"), expiry},
        {"auth text 1", json(R"({"user_info":{"auth":"1","exp_date":" 1893456000 "}})"), XtreamProbeOutcome::ok, std::nullopt, expiry},
        {"auth true", json(R"({"user_info":{"auth":true,"exp_date":1893456000}})"), XtreamProbeOutcome::ok, std::nullopt, expiry},
        {"auth 1.0", json(R"({"user_info":{"auth":1.0,"status":5,"exp_date":"0"}})"), XtreamProbeOutcome::ok, std::nullopt, std::nullopt},
        {"byte order mark", json("\xEF\xBB\xBF{\"user_info\":{\"auth\":1}}"), XtreamProbeOutcome::ok, std::nullopt, std::nullopt},
        {"empty expiry", json(R"({"user_info":{"auth":1,"exp_date":""}})"), XtreamProbeOutcome::ok, std::nullopt, std::nullopt},
        {"negative expiry", json(R"({"user_info":{"auth":1,"exp_date":-5}})"), XtreamProbeOutcome::ok, std::nullopt, std::nullopt},
        {"garbled expiry", json(R"({"user_info":{"auth":1,"exp_date":"soon"}})"), XtreamProbeOutcome::ok, std::nullopt, std::nullopt},
        {"auth text true", json(R"({"user_info":{"auth":"true"}})"), XtreamProbeOutcome::badAuth, std::nullopt, std::nullopt},
        {"auth 0", json(R"({"user_info":{"auth":0,"status":"Active"}})"), XtreamProbeOutcome::badAuth, std::nullopt, std::nullopt},
        {"auth missing", json(R"({"user_info":{}})"), XtreamProbeOutcome::badAuth, std::nullopt, std::nullopt},
        {"no user_info", json(R"({"server_info":{}})"), XtreamProbeOutcome::unreachable, std::nullopt, std::nullopt},
        {"user_info list", json(R"({"user_info":[1]})"), XtreamProbeOutcome::unreachable, std::nullopt, std::nullopt},
        {"list", json(R"([{"user_info":{"auth":1}}])"), XtreamProbeOutcome::unreachable, std::nullopt, std::nullopt},
        {"html", ScriptedResponse::html("<html>login</html>"), XtreamProbeOutcome::unreachable, std::nullopt, std::nullopt},
        {"status 403", json(R"({"user_info":{"auth":1}})", 403), XtreamProbeOutcome::unreachable, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The one server is given a new reply for each case, so its last recorded request belongs
        // to the last case.
        missing.on("/player_api.php", c.reply);
        const XtreamProbeAnswer answer = runTask(probe.probe(missing.baseUrl(), kUser, kPassword));
        EXPECT_EQ(answer.outcome, c.outcome);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.expiry, c.expiry);
    }

    // Checks the request as the server decoded it, which proves that the special characters in the
    // password made the round trip.
    const testing::RecordedRequest sent = missing.requests().last();
    EXPECT_EQ(sent.queryValue(QStringLiteral("username")), kUser);
    EXPECT_EQ(sent.queryValue(QStringLiteral("password")), kPassword);
    EXPECT_EQ(sent.header("User-Agent"),
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 Safari/537.36");
    EXPECT_EQ(sent.header("Accept"), "application/json, text/plain, */*");

    // A refused connection is unreachable, not an error.
    ScriptedHttpServer gone;
    // Listening and then stopping yields an address with a real port number that nothing serves
    // any more.
    ASSERT_TRUE(gone.listen());
    const QString closed = gone.baseUrl();
    gone.stopListening();
    EXPECT_EQ(runTask(probe.probe(closed, kUser, kPassword)).outcome, XtreamProbeOutcome::unreachable);
}

TEST_F(EndpointProbeTest, RefusedLoginFirstAndAcceptedLaterWins)
{
    // Batch one refuses; the second candidate of batch two accepts.
    routeAll(kHost, missing,
        {{QStringLiteral("http://panel.example"), &refusing}, {QStringLiteral("http://panel.example:8000"), &accepting}});
    // findWorkingBase takes the password first, then address and user, unlike probe and the
    // resolver, which take the user before the password. The arguments are all strings, so the
    // compiler will not notice a swap.
    const EndpointProbeResult result = runTask(probe.findWorkingBase(kPassword, kHost, kUser));
    EXPECT_EQ(result.baseUrl, QStringLiteral("http://panel.example:8000"));
    EXPECT_TRUE(result.reachedPanel);
    EXPECT_EQ(result.status, QStringLiteral("Active"));
    EXPECT_EQ(result.expiresAt, Instant::fromMicrosecondsSinceEpoch(1893456000LL * 1000000));
    // Batch two ran to its end; batch three never started.
    EXPECT_EQ(probesOf(refusing) + probesOf(missing) + probesOf(accepting), 6);
}

TEST_F(EndpointProbeTest, AcceptedThirdCandidateBeatsEarlierRefusalOfItsBatch)
{
    // Both named origins fall into the first batch, at places one and three. A refusal must not
    // end the batch, since a later candidate in it may still accept.
    routeAll(QStringLiteral("http://panel.example:8080"), missing,
        {{QStringLiteral("http://panel.example:8080"), &refusing}, {QStringLiteral("http://panel.example"), &accepting}});
    const EndpointProbeResult result = runTask(probe.findWorkingBase(kPassword, QStringLiteral("http://panel.example:8080"), kUser));
    EXPECT_EQ(result.baseUrl, QStringLiteral("http://panel.example"));
    EXPECT_TRUE(result.reachedPanel);
    EXPECT_EQ(probesOf(refusing) + probesOf(missing) + probesOf(accepting), 3);
}

TEST_F(EndpointProbeTest, RefusalsOnlyReachThePanelWithoutABase)
{
    // The refusing origin is the last of four candidates and is alone in batch two. One refusal is
    // enough to set reachedPanel, but it does not provide a base.
    routeAll(QStringLiteral("panel.example:8080"), missing, {{QStringLiteral("https://panel.example"), &refusing}});
    const EndpointProbeResult refused = runTask(probe.findWorkingBase(kPassword, QStringLiteral("panel.example:8080"), kUser));
    EXPECT_FALSE(refused.baseUrl);
    EXPECT_TRUE(refused.reachedPanel);
    EXPECT_EQ(probesOf(missing) + probesOf(refusing), 4);

    // This host has no route in the test, and none of its candidates answers as a panel, so both
    // fields stay unset.
    const EndpointProbeResult nothing = runTask(probe.findWorkingBase(kPassword, QStringLiteral("http://other.example:8080"), kUser));
    EXPECT_FALSE(nothing.baseUrl);
    EXPECT_FALSE(nothing.reachedPanel);
}

TEST_F(EndpointProbeTest, EveryProbeAbortsAtSevenSecondsAndTheDeadlineStopsFurtherBatches)
{
    routeAll(kHost, silent);
    std::optional<EndpointProbeResult> result;
    // The lambda is a coroutine that uses its captures after suspending, so it is kept in a named
    // variable that outlives the task. runTask would not do here, because the test has to move the
    // clock while the search is pending.
    auto search = [&]() -> QCoro::Task<> { result = co_await probe.findWorkingBase(kPassword, kHost, kUser); };
    auto running = search();

    // Batches start at 0, 7, 14 and 21 s; at 28 s the 24 s deadline has passed.
    for (int batch = 1; batch <= 4; ++batch) {
        SCOPED_TRACE(batch);
        // The requests travel over real sockets, so the test waits for the whole batch to arrive
        // before it moves the clock.
        ASSERT_TRUE(waitUntil([&] { return probesOf(silent) == batch * 3; }));
        scheduler->advance(Milliseconds(6999));
        // Lets the event loop deliver anything a timer set off, so that a probe ending too early
        // would show up in the checks below.
        QCoreApplication::processEvents();
        EXPECT_EQ(probesOf(silent), batch * 3) << "a probe gave up before 7 s";
        EXPECT_FALSE(result);
        scheduler->advance(Milliseconds(1));
    }
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->baseUrl);
    EXPECT_FALSE(result->reachedPanel);
    // Four batches of three. The fifth batch, with the remaining 2 of 14 candidates, is not
    // started.
    EXPECT_EQ(probesOf(silent), 12);
}

TEST_F(EndpointProbeTest, TypedHttpsNeverSendsTheCredentialsInClear)
{
    // Every http origin of the host would accept; none may be asked.
    for (const QString& candidate : xtreamBaseCandidates(kHost)) route(candidate, candidate.startsWith(u"https") ? missing : accepting);
    // A refusal on the fifth https origin shows that the search really got that far: five probes
    // reach missing and one reaches refusing.
    route(QStringLiteral("https://panel.example:2096"), refusing);
    const EndpointProbeResult result = runTask(probe.findWorkingBase(kPassword, QStringLiteral("https://panel.example/"), kUser));
    EXPECT_FALSE(result.baseUrl);
    EXPECT_TRUE(result.reachedPanel);
    EXPECT_EQ(probesOf(accepting), 0);
    EXPECT_EQ(probesOf(missing) + probesOf(refusing), 6);
}

TEST_F(EndpointProbeTest, EmptyCredentialsOrAddressSendNothing)
{
    routeAll(kHost, accepting);
    EXPECT_FALSE(runTask(probe.findWorkingBase(QStringLiteral("  "), kHost, kUser)).baseUrl);
    EXPECT_FALSE(runTask(probe.findWorkingBase(kPassword, kHost, QString())).baseUrl);
    EXPECT_FALSE(runTask(probe.findWorkingBase(kPassword, QStringLiteral(" "), kUser)).baseUrl);
    // The routed origins would have accepted the login, so a count of zero shows that the search
    // stopped before sending, for a blank password as well as an absent user or a blank address.
    EXPECT_EQ(probesOf(accepting), 0);
}

// Reuses the servers and routes of the probe tests and replaces portal discovery with a recording
// stub. The resolver gets its own probe on the same scheduler, and its requests are counted by the
// same servers.
class ProviderEndpointResolverTest : public EndpointProbeTest {
protected:
    QCoro::Task<Result<ProviderEndpoint>> resolve(const QString& url, const QString& user, const QString& password, bool requireActiveLine)
    {
        return resolver.resolveProviderEndpoint(url, user, password, requireActiveLine);
    }

    QList<std::pair<QString, QString>> discoveries;
    // Differs on purpose from the addresses the tests type, so a resolver that returned the
    // discovered script instead of the typed address would be caught.
    std::optional<QString> discovered = QStringLiteral("http://portal.example/stalker_portal/server/load.php");
    std::shared_ptr<ProviderEndpointResolver> resolverPtr = std::make_shared<ProviderEndpointResolver>(
        std::make_shared<EndpointProbe>(scheduler->clock(), scheduler),
        [this](QString mac, QString portalUrl) -> QCoro::Task<std::optional<QString>> {
            discoveries.append({mac, portalUrl});
            // Read at the time of the call, so a test can reset the member and make a later
            // discovery fail.
            co_return discovered;
        },
        std::make_shared<AppLogger>(), scheduler->clock());
    // Bound to the object owned by resolverPtr and therefore declared after it. The shared pointer
    // itself is needed where a use case takes the resolver.
    ProviderEndpointResolver& resolver = *resolverPtr;
};

TEST_F(ProviderEndpointResolverTest, PanelAccountsResolveToTheWorkingOrigin)
{
    routeAll(kHost, missing, {{QStringLiteral("https://panel.example"), &accepting}});
    // Blanks around address, user and password are trimmed and the path is dropped. The result
    // must equal the constants exactly, inner space of the password included.
    const Result<ProviderEndpoint> result = runTask(resolve(QStringLiteral(" panel.example/path "), u' ' + kUser + u' ', kPassword + u' ', true));
    ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
    EXPECT_EQ(result.value()->url(), QStringLiteral("https://panel.example"));
    EXPECT_EQ(result.value()->username(), kUser);
    EXPECT_EQ(result.value()->password(), kPassword);
    EXPECT_EQ(result.value()->sourceType(), AccountSourceType::xtream);
    EXPECT_TRUE(discoveries.isEmpty());
}

TEST_F(ProviderEndpointResolverTest, FailuresCarryTheirMessageKeys)
{
    LogCapture log;
    routeAll(kHost, refusing);
    const Result<ProviderEndpoint> refused = runTask(resolve(kHost, kUser, kPassword, false));
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("error_endpoint_auth_failed"));
    // The log line names the bare host and says whether a panel answered, the same fact that
    // decides between the two error keys.
    const QStringList refusedLines = log.linesContaining(QStringLiteral("Endpoint resolution failed for \"panel.example\" (reachedPanel=true)"));
    ASSERT_EQ(refusedLines.size(), 1);
    EXPECT_TRUE(refusedLines.first().contains(ProviderEndpointResolver::kLogTag));

    routeAll(kHost, missing);
    EXPECT_EQ(runTask(resolve(kHost, kUser, kPassword, false)).errorMessage(), QStringLiteral("error_endpoint_unreachable"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("(reachedPanel=false)")).size(), 1);

    // A MAC with no password on an address without a portal path is a
    // panel login without a password.
    EXPECT_EQ(runTask(resolve(kHost, QStringLiteral("00:1A:79:AB:CD:EF"), QString(), false)).errorMessage(),
        QStringLiteral("error_endpoint_unreachable"));
    EXPECT_TRUE(discoveries.isEmpty());
    // The refused and the unreachable search each tried all 14 candidates, and the MAC login
    // without a password added none: 14 + 14 + 0.
    EXPECT_EQ(probesOf(missing) + probesOf(refusing) + probesOf(accepting), 28);
}

TEST_F(ProviderEndpointResolverTest, RunOutLinesAreRefusedOnlyWhenAdding)
{
    ScriptedHttpServer expiredServer;
    ASSERT_TRUE(expiredServer.listen());
    FakeXtreamPanel expired{expiredServer};
    FakeXtreamPanel::Account banned{kUser, kPassword};
    // The inner quotes belong to the value, because the field holds raw JSON text.
    banned.status = "\"Banned\"";
    expired.addAccount(banned);
    routeAll(kHost, expiredServer);

    LogCapture log;
    EXPECT_EQ(runTask(resolve(kHost, kUser, kPassword, true)).errorMessage(), QStringLiteral("error_endpoint_inactive"));
    // An inactive line is not a failed search: a base was found, so no resolution failure is
    // logged.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Endpoint resolution")).isEmpty());
    const Result<ProviderEndpoint> edited = runTask(resolve(kHost, kUser, kPassword, false));
    ASSERT_TRUE(edited.isSuccess());
    EXPECT_EQ(edited.value()->url(), QStringLiteral("http://panel.example"));

    // An expiry in the past, with an active status.
    FakeXtreamPanel::Account lapsed{kUser, kPassword};
    // Milliseconds are cut down to whole seconds before 60 is taken off, so the expiry lies at
    // least a minute before the manual clock's now.
    lapsed.expDate = QByteArray::number(scheduler->clock()->now().millisecondsSinceEpoch() / 1000 - 60);
    ScriptedHttpServer lapsedServer;
    ASSERT_TRUE(lapsedServer.listen());
    FakeXtreamPanel lapsedOnly{lapsedServer};
    lapsedOnly.addAccount(lapsed);
    routeAll(kHost, lapsedServer);
    EXPECT_EQ(runTask(resolve(kHost, kUser, kPassword, true)).errorMessage(), QStringLiteral("error_endpoint_inactive"));
    EXPECT_TRUE(runTask(resolve(kHost, kUser, kPassword, false)).isSuccess());
}

TEST_F(ProviderEndpointResolverTest, MacOnAPortalAddressIsAPortalAccount)
{
    // A password of blanks counts as none, which together with the MAC and the /c/ path selects
    // the portal branch. The MAC is trimmed and uppercased before discovery, and the request for
    // an active line does not stop a portal account.
    const Result<ProviderEndpoint> result =
        runTask(resolve(QStringLiteral("  http://portal.example/c/  "), QStringLiteral(" 00:1a:79:ab:cd:ef "), QStringLiteral("  "), true));
    ASSERT_TRUE(result.isSuccess());
    ASSERT_EQ(discoveries.size(), 1);
    EXPECT_EQ(discoveries.first().first, QStringLiteral("00:1A:79:AB:CD:EF"));
    EXPECT_EQ(discoveries.first().second, QStringLiteral("http://portal.example/c/"));
    // The address is kept as typed, not the script that answered.
    EXPECT_EQ(result.value()->url(), QStringLiteral("http://portal.example/c/"));
    EXPECT_EQ(result.value()->username(), QStringLiteral("00:1A:79:AB:CD:EF"));
    EXPECT_EQ(result.value()->password(), QString());
    EXPECT_EQ(result.value()->sourceType(), AccountSourceType::stalker);

    // With no script discovered, the portal branch reports the same key as a panel that nobody
    // could reach.
    discovered.reset();
    EXPECT_EQ(runTask(resolve(QStringLiteral("http://portal.example/c/"), QStringLiteral("00:1A:79:AB:CD:EF"), QString(), false)).errorMessage(),
        QStringLiteral("error_endpoint_unreachable"));
}

TEST(PortalEndpointResolution, DiscoversTheWorkingScriptOfARealPortal)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.listen());
    testing::FakeStalkerPortal portal{server};
    auto scheduler = std::make_shared<ManualScheduler>();
    auto portals = std::make_shared<StalkerPortalClient>(std::make_shared<AppLogger>(), scheduler);
    // Wires in the real portal client in place of the stub. The lambda holds the client by shared
    // pointer, so it lives as long as the resolver can call it.
    ProviderEndpointResolver resolver(std::make_shared<EndpointProbe>(scheduler->clock(), scheduler),
        [portals](QString mac, QString portalUrl) { return portals->discoverEndpoint(mac, portalUrl); }, std::make_shared<AppLogger>(),
        scheduler->clock());

    const QString typed = portal.portalUrl(QStringLiteral("/c/"));
    const Result<ProviderEndpoint> result = runTask(resolver.resolveProviderEndpoint(u' ' + typed, QStringLiteral("00:1a:79:12:34:56"), QString(), true));
    ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
    EXPECT_EQ(result.value()->url(), typed);
    EXPECT_EQ(result.value()->username(), QStringLiteral("00:1A:79:12:34:56"));
    EXPECT_EQ(result.value()->sourceType(), AccountSourceType::stalker);
    // One handshake shows that discovery really talked to the portal and did not repeat the
    // exchange.
    EXPECT_EQ(portal.handshakes(), 1);
    // No panel probe went out.
    EXPECT_EQ(server.requestCount("/player_api.php"), 0);

    server.stopListening();
    EXPECT_EQ(runTask(resolver.resolveProviderEndpoint(QStringLiteral("http://127.0.0.1:9/c/"), QStringLiteral("00:1A:79:12:34:57"), QString(), false))
                  .errorMessage(),
        QStringLiteral("error_endpoint_unreachable"));
}

TEST_F(ProviderEndpointResolverTest, UseCaseWithoutParamsIsAnInvalidUrl)
{
    ResolveEndpoint useCase(resolverPtr, std::make_shared<AppLogger>());
    // Without parameters the use case answers with its own key, distinct from the unreachable and
    // refused ones.
    EXPECT_EQ(runTask(useCase.call()).errorMessage(), QStringLiteral("error_endpoint_invalid_url"));
    routeAll(kHost, accepting);
    const Result<ProviderEndpoint> result = runTask(useCase.call(ResolveEndpointParams{kHost, kUser, kPassword, true}));
    ASSERT_TRUE(result.isSuccess());
    // Each origin accepts here, so the first candidate, plain http without a port, is the one
    // returned.
    EXPECT_EQ(result.value()->url(), QStringLiteral("http://panel.example"));
}

} // namespace
} // namespace tavelin

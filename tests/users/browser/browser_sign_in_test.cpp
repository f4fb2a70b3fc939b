/*
 * Runs the Google and Apple sign-ins through real loopback ports, with a scripted browser and a
 * scripted auth server at the two ends. A sign-in takes the first port it can listen on, opens the
 * provider address in the browser, waits for a callback carrying its own state, exchanges the code
 * and then answers the browser with a result page. The tests change one link of that chain at a
 * time: the ports, the browser's willingness, the callback's query, the exchange or the clock.
 * They check the returned result, the page, the log and that the port is released. The last tests
 * cover the page builder and a first password for a provider account.
 */
#include "app/users/browser/sign_in_result_page.h"
#include "app/users/session/auth_failure_keys.h"
#include "tests/users/session_fixture.h"

#include <QTcpServer>

namespace tavelin {
namespace {

using testing::runTask;
using testing::ScriptedResponse;

// Ports that were free a moment ago, so that parallel runs of the suite do
// not meet on the fixed ones.
QList<quint16> freePorts(int count)
{
    // The servers stay open until all ports are chosen, so the system can't hand out the same one
    // twice. They close when the list goes out of scope, and the ports are then free to use but
    // not reserved.
    QList<std::shared_ptr<QTcpServer>> held;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_shared<QTcpServer>();
        // Port 0 lets the system pick a free port; serverPort() then tells which one it was.
        EXPECT_TRUE(server->listen(QHostAddress(QHostAddress::LocalHost), 0));
        ports.append(server->serverPort());
        held.append(server);
    }
    return ports;
}

// Finds out by listening. The probe closes on return, so asking does not occupy the port.
bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress(QHostAddress::LocalHost), port);
}

class BrowserSignInTest : public testing::SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        ports = freePorts(3);
        // The list's order is the order of the attempts: ports[0] is expected in the redirect, and
        // ports[1] when the first is busy.
        source = makeSource(ports);
        // The full_name given here is what the first test expects back as the display name.
        standin.setProviderAccount(QStringLiteral("google"), QStringLiteral("gia@example.com"), json::object{{"full_name", "Gia"}});
        standin.setProviderAccount(QStringLiteral("apple"), QStringLiteral("ap@example.com"));
    }

    // The sign-in's outcome once the browser has read its page too.
    Result<AuthResult> signIn(bool apple = false)
    {
        // Clears the page of an earlier sign-in, so that a check can't pass on the old one.
        browser->page.reset();
        Result<AuthResult> result = runTask(apple ? source->signInWithApple() : source->signInWithGoogle());
        // The result may be there before the browser has read its answer, so the page is not
        // looked at until the visit is over.
        EXPECT_TRUE(testing::waitUntil([&] { return !browser->visiting; }));
        return result;
    }
    // Without a page the text is empty, and a check that something is absent would pass for
    // nothing. Such checks therefore come after an ASSERT on browser->page.
    QString pageText() const { return browser->page ? QString::fromUtf8(browser->page->body) : QString(); }
    // The callback with its query replaced, the sign-in's state kept.
    static std::function<QUrl(QUrl)> replaceQuery(QList<QPair<QString, QString>> items)
    {
        // The items are copied into the closure because it is called long after this function has
        // returned.
        return [items](QUrl url) {
            QUrlQuery query;
            // A callback without the state would be ignored and the sign-in would go on waiting.
            // Everything else, the code included, is dropped with the old query.
            query.addQueryItem(QStringLiteral("state"), QUrlQuery(url).queryItemValue(QStringLiteral("state")));
            for (const auto& [key, value] : items) query.addQueryItem(key, value);
            url.setQuery(query);
            return url;
        };
    }

    QList<quint16> ports;
};

TEST_F(BrowserSignInTest, TheBrowserComesBackToTheLoopbackAndHearsTheOutcomeOnlyAfterTheExchange)
{
    // A browser may ask for its icon before it follows the redirect; that request must not be
    // taken for the callback.
    browser->before = {QStringLiteral("/favicon.ico")};
    const Result<AuthResult> result = signIn();
    ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
    EXPECT_TRUE(result.value()->signedIn());
    EXPECT_EQ(result.value()->user().email, QStringLiteral("gia@example.com"));
    EXPECT_EQ(result.value()->user().displayName, QStringLiteral("Gia"));
    EXPECT_FALSE(result.value()->user().hasPassword);
    EXPECT_TRUE(client->auth().currentSession());

    // Sent to the provider page with the loopback as the redirect, carrying a fresh state.
    const QUrlQuery authorize(browser->opened.value(0));
    // The redirect is itself a URL with a query, encoded inside a parameter, so it has to be
    // decoded in full before it can be compared.
    const QString redirect = authorize.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded);
    EXPECT_TRUE(redirect.startsWith(QStringLiteral("http://127.0.0.1:") + QString::number(ports[0]) + QStringLiteral("?state="))) << redirect.toStdString();
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("s256"));
    const QString state = QUrlQuery(browser->callback).queryItemValue(QStringLiteral("state"));
    EXPECT_GE(state.size(), 32);
    // section() returns everything after the first "state=", so this also requires the state to be
    // the last thing in the redirect.
    EXPECT_EQ(redirect.section(QStringLiteral("state="), 1), state);

    ASSERT_TRUE(browser->page);
    EXPECT_EQ(browser->page->status, 200);
    EXPECT_EQ(browser->page->header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(browser->page->header("cache-control"), "no-store");
    EXPECT_TRUE(pageText().contains(QStringLiteral("<title>You're signed in &middot; Tavelin</title>")));
    EXPECT_TRUE(pageText().contains(QStringLiteral("You can close this tab and head back to Tavelin.")));
    EXPECT_TRUE(portIsFree(ports[0])) << "the server is closed after the sign-in";
}

TEST_F(BrowserSignInTest, ARefusedExchangeShowsTheFailureInTheBrowserToo)
{
    // The callback succeeds and the exchange after it fails. The page can report this because the
    // browser is not answered until the exchange has ended.
    standin.scriptReply("/auth/v1/token",
        ScriptedResponse::json(R"({"code":400,"error_code":"bad_code_verifier","msg":"code challenge does not match"})", 400));
    const Result<AuthResult> result = signIn();
    EXPECT_EQ(result.errorMessage(), QStringLiteral("Google sign in failed: code challenge does not match"));
    EXPECT_FALSE(client->auth().currentSession());
    ASSERT_TRUE(browser->page);
    EXPECT_TRUE(pageText().contains(QStringLiteral("<h1>Sign-in didn't finish</h1>")));
    EXPECT_FALSE(pageText().contains(QStringLiteral("You're signed in")));
    EXPECT_TRUE(portIsFree(ports[0]));
}

TEST_F(BrowserSignInTest, ABusyPortMovesOnToTheNextAndNoFreePortOpensNoBrowser)
{
    {
        // Holds the first port for this block alone; leaving the block releases it.
        QTcpServer busy;
        ASSERT_TRUE(busy.listen(QHostAddress(QHostAddress::LocalHost), ports[0]));
        ASSERT_TRUE(signIn().isSuccess());
        EXPECT_EQ(browser->callback.port(), ports[1]);
    }

    // The fixed ports, held here as far as they can be (whatever holds the
    // rest keeps them busy as well).
    QList<std::shared_ptr<QTcpServer>> held;
    for (const quint16 port : loopbackCandidatePorts()) {
        auto server = std::make_shared<QTcpServer>();
        (void)server->listen(QHostAddress(QHostAddress::LocalHost), port);
        held.append(server);
    }
    // Built without a list, the source uses the fixed ports that are held above.
    source = makeSource();
    // The successful sign-in above already opened an address, which would spoil the check that
    // none is opened now.
    browser->opened.clear();
    EXPECT_EQ(runTask(source->signInWithGoogle()).errorMessage(),
        QStringLiteral("Could not open a local port for the sign in redirect. Tried 8123, 8124, 8125."));
    // Apple returns the generic key where Google returns the reason itself; for Apple the reason
    // goes to the log, checked below.
    EXPECT_EQ(runTask(source->signInWithApple()).errorMessage(), authkeys::generic);
    EXPECT_TRUE(browser->opened.isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("Apple browser sign in could not start: Could not open a local port")).size(), 1);
}

TEST_F(BrowserSignInTest, ABrowserThatDoesNotTakeTheAddressEndsTheSignInAtOnce)
{
    // No clock is advanced in this test, so a sign-in that went on waiting for a callback would
    // not end.
    browser->accepts = false;
    EXPECT_EQ(runTask(source->signInWithGoogle()).errorMessage(), QStringLiteral("Could not open the browser for sign in."));
    EXPECT_EQ(runTask(source->signInWithApple()).errorMessage(), authkeys::generic);
    // The port was already taken when the browser refused, so this path has to release it too.
    EXPECT_TRUE(portIsFree(ports[0]));
}

// What the browser brings back, and what each provider makes of it.
TEST_F(BrowserSignInTest, TheCallbackDecidesThePageAndTheFailure)
{
    // The page's text when the callback brings an error with nothing in it. The returned message
    // differs from it: Google says that the sign-in was cancelled, Apple gives its cancelled key.
    const QString cancelled = QStringLiteral("Something interrupted the sign-in. Return to the app and try again.");
    const struct {
        const char* name;
        QList<QPair<QString, QString>> query;
        QString page;
        QString google; // empty: signed in
        QString apple;
    } cases[] = {
        {"cancelled at the provider", {{"error", "access_denied"}, {"error_description", "User cancelled"}}, QStringLiteral("User cancelled"),
            QStringLiteral("User cancelled"), authkeys::cancelled},
        // A cancel is a cancel in any letter case.
        {"cancelled, in capitals", {{"error", "access_denied"}, {"error_description", "Request CANCELLED"}}, QStringLiteral("Request CANCELLED"),
            QStringLiteral("Request CANCELLED"), authkeys::cancelled},
        {"an error without a description", {{"error", "access_denied"}, {"error_description", ""}}, QStringLiteral("access_denied"),
            QStringLiteral("access_denied"), authkeys::generic},
        {"an empty error", {{"error", ""}}, cancelled, QStringLiteral("Sign in was cancelled."), authkeys::cancelled},
        {"markup in the description", {{"error", "x"}, {"error_description", "<b>\"Denied\" & gone</b>"}},
            QStringLiteral("&lt;b&gt;&quot;Denied&quot; &amp; gone&lt;/b&gt;"), QStringLiteral("<b>\"Denied\" & gone</b>"), authkeys::generic},
    };
    for (const auto& c : cases) {
        // Both providers get the same callback and page but report it differently: "Request
        // CANCELLED" comes back unchanged from Google and as authkeys::cancelled from Apple, while
        // "access_denied" without a description becomes Apple's generic key.
        for (const bool apple : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (apple ? " (apple)" : " (google)"));
            browser->rewrite = replaceQuery(c.query);
            const Result<AuthResult> result = signIn(apple);
            EXPECT_EQ(result.errorMessage(), apple ? c.apple : c.google);
            ASSERT_TRUE(browser->page);
            // The description is escaped for the page alone. Google's returned message keeps the
            // raw characters, since it is not HTML.
            EXPECT_TRUE(pageText().contains(QStringLiteral("<p>") + c.page + QStringLiteral("</p>"))) << pageText().toStdString();
            EXPECT_FALSE(pageText().contains(QStringLiteral("<b>")));
            EXPECT_FALSE(client->auth().currentSession());
        }
    }
    EXPECT_EQ(log.linesContaining(QStringLiteral("Google sign in was refused: User cancelled")).size(), 1);
    // The single match comes from the case with the empty description, where the error code takes
    // its place.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Apple browser sign in refused: access_denied")).size(), 1);

    // A code beside an error: the code wins.
    browser->rewrite = [](QUrl url) {
        // Starts from the existing query, so the code and the state stay and the error is added
        // beside them.
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("error"), QStringLiteral("temporarily_unavailable"));
        url.setQuery(query);
        return url;
    };
    EXPECT_TRUE(signIn(true).isSuccess());
    EXPECT_TRUE(pageText().contains(QStringLiteral("You can close this tab")));
}

// Only the browser of this sign-in can end it: another page on the machine
// that calls the loopback address without the state is turned away.
TEST_F(BrowserSignInTest, CallbacksWithoutTheSignInsStateDoNotEndTheWait)
{
    // Three strangers call before the real callback. The count of two below covers the ones that
    // bring an error or a code to the root path; the request to /elsewhere is turned away without
    // that log line.
    browser->before = {QStringLiteral("/?error=access_denied&error_description=Spoofed"), QStringLiteral("/?code=forged&state=guess"),
        QStringLiteral("/elsewhere?code=abc")};
    const Result<AuthResult> result = signIn();
    ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
    EXPECT_TRUE(pageText().contains(QStringLiteral("You're signed in")));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Ignored a sign in callback without this sign in's state")).size(), 2);

    // What the turned-away requests were answered.
    browser->staysAway = true;
    auto waiting = source->signInWithGoogle();
    // Two, because the sign-in above already opened one address. Once the second is open, the
    // server is listening and can be probed.
    ASSERT_TRUE(testing::waitUntil([&] { return browser->opened.size() == 2; }));
    const QUrl base(QStringLiteral("http://127.0.0.1:") + QString::number(ports[0]));
    const struct {
        const char* target;
        QByteArray method;
        int status;
    } probes[] = {{"/favicon.ico", "GET", 404}, {"/", "GET", 404}, {"/?error=x", "GET", 400}, {"/?code=abc", "POST", 404}};
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.target);
        QUrl url = base;
        // Splits the target at the question mark: "/?error=x" gives the path "/" and the query
        // "error=x". Setting it all as the path would encode the question mark.
        url.setPath(QString::fromLatin1(probe.target).section(u'?', 0, 0));
        url.setQuery(QString::fromLatin1(probe.target).section(u'?', 1));
        // 400 goes to a callback that lacks the state, 404 to a request that is no callback at
        // all. The POST carries a code but no state and still gets 404, so the method counts
        // first.
        EXPECT_EQ(runTask(browser->get(url, probe.method)).status, probe.status);
    }
    // The sign-in must still be waiting after all four probes, and so it ends with the timeout
    // text and not with an error from one of them.
    scheduler->advance(BrowserSignIn::kCallbackWait);
    EXPECT_EQ(runTask(std::move(waiting)).errorMessage(), QStringLiteral("Sign in timed out. Please try again."));
}

TEST_F(BrowserSignInTest, NoCallbackWithinThreeMinutesEndsTheSignInAndFreesThePort)
{
    browser->staysAway = true;
    for (const bool apple : {false, true}) {
        SCOPED_TRACE(apple ? "apple" : "google");
        // The list of opened addresses grows over both rounds, so each round counts from where it
        // started.
        const int opened = browser->opened.size();
        auto signingIn = apple ? source->signInWithApple() : source->signInWithGoogle();
        std::optional<Result<AuthResult>> result;
        // Moves the waiting sign-in into a coroutine that stores its result, so the test can look
        // for the result without blocking on it. The lambda is named because the coroutine uses
        // its captures until the end.
        auto finish = [&]() -> QCoro::Task<> { result.emplace(co_await std::move(signingIn)); };
        auto finishing = finish();
        ASSERT_TRUE(testing::waitUntil([&] { return browser->opened.size() == opened + 1; }));
        scheduler->advance(BrowserSignIn::kCallbackWait - Milliseconds(1));
        // Gives the event loop 50 ms of real time, so that a result arriving too early would be
        // seen. The wait is expected to run out, so its return value is ignored.
        testing::waitUntil([&] { return result.has_value(); }, std::chrono::milliseconds(50));
        EXPECT_FALSE(result) << "still waiting just before the limit";
        // The port stays taken for as long as the sign-in waits.
        EXPECT_FALSE(portIsFree(ports[0]));
        scheduler->advance(Milliseconds(1));
        ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
        // Apple reports a timeout with the same key as a cancel, while Google has a text of its
        // own.
        EXPECT_EQ(result->errorMessage(), apple ? authkeys::cancelled : QStringLiteral("Sign in timed out. Please try again."));
        EXPECT_TRUE(portIsFree(ports[0]));
    }
}

TEST(SignInResultPageTest, EscapesAmpersandFirstAndKeepsSingleQuotes)
{
    // If the ampersand came last, "<" would first become "&lt;" and then "&amp;lt;". Text that
    // already looks escaped is escaped once more: "&amp;" turns into "&amp;amp;". As single quotes
    // stay, the result does not fit inside a single-quoted attribute.
    EXPECT_EQ(escapeHtml(QStringLiteral("a&b<c>\"d\" 'e' &amp;")), QStringLiteral("a&amp;b&lt;c&gt;&quot;d&quot; 'e' &amp;amp;"));
    const QString failure = buildSignInResultPage(QStringLiteral("<Title>"), false, QStringLiteral("x"));
    EXPECT_TRUE(failure.contains(QStringLiteral("<title>&lt;Title&gt; &middot; Tavelin</title>")));
    // The success flag selects both the colour and the drawn path, so the two are checked for each
    // value.
    EXPECT_TRUE(failure.contains(QStringLiteral("#E5534B")));
    EXPECT_TRUE(failure.contains(QStringLiteral("M19 19 37 37 M37 19 19 37")));
    const QString success = buildSignInResultPage(QStringLiteral("You're signed in"), true, QStringLiteral("y"));
    EXPECT_TRUE(success.contains(QStringLiteral("#3FB950")));
    EXPECT_TRUE(success.contains(QStringLiteral("M15 28 24 37 41 19")));
    EXPECT_TRUE(success.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">")));
}

// An account that signs in only through a provider has no password; the
// mailed code sets a first one, which then signs in.
TEST_F(BrowserSignInTest, AProviderAccountSetsAFirstPasswordByTheMailedCodeAndSignsInWithIt)
{
    const QString email = QStringLiteral("gia@example.com");
    const QString password = QStringLiteral("first secret 1");
    // This first sign-in creates the session for the account; it is signed out again so that the
    // password attempt stands alone.
    ASSERT_TRUE(signIn().isSuccess());
    runTask(client->auth().signOut());
    EXPECT_EQ(runTask(source->signInWithEmail(email, password)).errorMessage(), authkeys::invalidCredentials) << "no password yet";

    // The refused password left no session, so the provider sign-in is repeated before the code is
    // requested.
    ASSERT_TRUE(signIn().isSuccess());
    ASSERT_TRUE(runTask(source->sendPasswordChangeCode(email)).isSuccess());
    // Takes the code straight from the scripted server, where a person would read it in the mail.
    const std::optional<QString> code = standin.recoveryCodeFor(email);
    ASSERT_TRUE(code);
    ASSERT_TRUE(runTask(source->updatePassword(*code, email, password)).isSuccess());
    const auto user = runTask(source->getCurrentUser());
    // Two layers: the call can succeed and still hold no user, so both are checked before the
    // value is read.
    ASSERT_TRUE(user.isSuccess() && user.value()->has_value());
    EXPECT_TRUE(user.value()->value().hasPassword) << "the settings now offer a change";

    // Ends the provider's session first, so the next sign-in rests on the new password alone.
    runTask(client->auth().signOut());
    const Result<AuthResult> signedIn = runTask(source->signInWithEmail(email, password));
    ASSERT_TRUE(signedIn.isSuccess()) << signedIn.errorMessage().toStdString();
    EXPECT_TRUE(signedIn.value()->user().hasPassword);
}

} // namespace
} // namespace tavelin

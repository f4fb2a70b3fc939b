/*
 * Sends real requests over loopback to servers inside the test process and checks what HttpClient
 * makes of the replies. Sockets run on the event loop in real time, whereas the fixture's clients
 * take their time limits from a manual scheduler, so a timeout comes when a test advances the
 * clock. Any HTTP status is a response; transport trouble, an oversized body and a timeout are
 * raised as HttpError. Route overrides and the thread's network manager outlive a single client,
 * so tests that touch them clean up or end them explicitly.
 */
#include "app/core/http_client.h"
#include "app/core/running_requests.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/refusing_port.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_http_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::ManualScheduler;
using testing::RecordedRequest;
using testing::runTask;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;
using testing::waitUntil;

class HttpClientTest : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test runs against a
    // server that is not listening.
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    // Overrides are static and would otherwise redirect requests of later tests. TearDown also
    // runs after a failed assertion.
    void TearDown() override { HttpClient::clearRouteOverrides(); }

    // The default cap is 1 MiB, 1048576 bytes; a test with a larger body must pass its own.
    HttpRequest get(const QString& path, qint64 cap = 1 << 20)
    {
        HttpRequest r;
        r.url = server.url(path);
        r.maxBytes = cap;
        r.timeout = Milliseconds(5000);
        return r;
    }

    // Runs the request and gives the error it raised.
    std::optional<HttpError> failureOf(HttpClient& client, HttpRequest request)
    {
        // Success gives nullopt, so callers assert has_value() before they look at the error.
        // Exceptions of another type pass through and fail the test.
        try {
            runTask(client.send(std::move(request)));
        } catch (const HttpError& e) {
            return e;
        }
        return std::nullopt;
    }

    ScriptedHttpServer server;
    // Shared with the clients, so advancing it here moves the clock of their timeouts.
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
};

TEST_F(HttpClientTest, CollectsBodyAndHeadersAndLogsTheRawRequest)
{
    server.on("/player_api.php", ScriptedResponse::json(R"({"ok":true})").withHeader("X-Panel", "one"));
    HttpClient client(scheduler);
    HttpRequest request = get(QStringLiteral("/player_api.php?username=a%26b&password=p%2Bq"));
    request.headers.append(qMakePair(QByteArray("User-Agent"), QByteArray("Tavelin-Test")));
    const HttpResponse response = runTask(client.send(request));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, QByteArray(R"({"ok":true})"));
    EXPECT_EQ(response.header("x-panel"), QByteArray("one"));
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest& seen = server.requests().first();
    // The target must arrive byte for byte. If %26 were decoded on the way, the name a&b would
    // break into two parameters, and a bare + in the password could be read as a blank.
    EXPECT_EQ(seen.rawTarget, QByteArray("/player_api.php?username=a%26b&password=p%2Bq"));
    EXPECT_EQ(seen.queryValue(QStringLiteral("username")), QStringLiteral("a&b"));
    EXPECT_EQ(seen.header("user-agent"), QByteArray("Tavelin-Test"));
}

TEST_F(HttpClientTest, HttpErrorStatusesAreResponsesNotFailures)
{
    for (int status : {401, 403, 404, 429, 503}) {
        // Each pass replaces the script for the same path, so the status seen belongs to this
        // pass.
        server.on("/s", ScriptedResponse::text("nope", status));
        HttpClient client(scheduler);
        const HttpResponse response = runTask(client.send(get(QStringLiteral("/s"))));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, QByteArray("nope")) << status;
    }
}

TEST_F(HttpClientTest, BodyShapesArriveWhole)
{
    // The tail differs from the filling, so a lost or misplaced last piece shows up: 10003 bytes
    // in steps of 1000 leave a final piece of just three.
    const QByteArray body = QByteArray(10000, 'x') + "end";
    struct Case {
        const char* name;
        ScriptedResponse response;
    };
    ScriptedResponse chunked = ScriptedResponse::text(body);
    chunked.chunked = true;
    chunked.dripBytes = 1000;
    ScriptedResponse unsized = ScriptedResponse::text(body);
    // With no length and no chunks, the closing of the connection is the one sign that the body is
    // complete, and it must not be taken for a failure.
    unsized.withoutLength = true;
    ScriptedResponse dripped = ScriptedResponse::text(body);
    dripped.dripBytes = 2500;
    dripped.dripInterval = Milliseconds(5);
    ScriptedResponse delayed = ScriptedResponse::text(body);
    delayed.headerDelay = Milliseconds(30);
    for (const Case& c : {Case{"chunked", chunked}, Case{"close-delimited", unsized}, Case{"slow drip", dripped}, Case{"late head", delayed}}) {
        server.on("/b", c.response);
        HttpClient client(scheduler);
        EXPECT_EQ(runTask(client.send(get(QStringLiteral("/b")))).body, body) << c.name;
    }
}

TEST_F(HttpClientTest, ABodyIsHeldOnceNotGrownByAppending)
{
    // Growing one buffer piece by piece leaves it far larger than the body
    // (and, while it grows, holds old and new copies at once).
    QByteArray body(3000000, 'b');
    // 3000003 bytes, well above the helper's default cap, which is why the request below raises it
    // to 8 MiB.
    body.append("end");
    ScriptedResponse sized = ScriptedResponse::text(body);
    sized.dripBytes = 64 * 1024;
    ScriptedResponse chunked = ScriptedResponse::text(body);
    // A chunked reply does not announce its total, so the client cannot size the buffer from the
    // header.
    chunked.chunked = true;
    chunked.dripBytes = 64 * 1024;
    for (const auto& [name, response] : {std::pair{"announced length", sized}, std::pair{"chunked", chunked}}) {
        SCOPED_TRACE(name);
        server.on("/large", response);
        HttpClient client(scheduler);
        const HttpResponse reply = runTask(client.send(get(QStringLiteral("/large"), 8 << 20)));
        EXPECT_EQ(reply.body, body);
        // Capacity tells how the body was put together: a buffer that grows in powers of two would
        // end at about 4194304 bytes here, far beyond the 64 bytes of slack.
        EXPECT_LE(reply.body.capacity(), body.size() + 64);
    }
}

TEST_F(HttpClientTest, RepliesAboveTheCapAreRefused)
{
    const QByteArray body(4096, 'y');
    ScriptedResponse declared = ScriptedResponse::text(body);
    ScriptedResponse chunked = ScriptedResponse::text(body);
    // Without an announced length the cap has to be checked while the body arrives: at 512 bytes a
    // piece, the second one brings the count to 1024, past the cap of 1000.
    chunked.chunked = true;
    chunked.dripBytes = 512;
    for (const auto& response : {declared, chunked}) {
        server.on("/big", response);
        HttpClient client(scheduler);
        const auto error = failureOf(client, get(QStringLiteral("/big"), 1000));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), HttpErrorKind::tooLarge);
        EXPECT_TRUE(error->text().contains(QStringLiteral("too large"))) << error->text().toStdString();
    }
    // Exactly at the cap is accepted.
    server.on("/exact", ScriptedResponse::text(QByteArray(1000, 'z')));
    HttpClient client(scheduler);
    EXPECT_EQ(runTask(client.send(get(QStringLiteral("/exact"), 1000))).body.size(), 1000);
}

TEST_F(HttpClientTest, StalledReplyIsAbortedWhenItsTimeRunsOut)
{
    ScriptedResponse stalled = ScriptedResponse::text(QByteArray(5000, 's'));
    // The header promises 5000 bytes, but the server falls silent after 100 and keeps the
    // connection open, so nothing except the time limit can end the request.
    stalled.stallAfter = 100;
    server.on("/stall", stalled);
    HttpClient client(scheduler);

    std::optional<HttpError> error;
    bool finished = false;
    // The closure must outlive its coroutine: name it, then call it.
    auto call = [&]() -> QCoro::Task<> {
        try {
            co_await client.send(get(QStringLiteral("/stall")));
        } catch (const HttpError& e) {
            error = e;
        }
        finished = true;
    };
    auto task = call();
    // The request has to be on its way before the clock moves; waiting here lets the event loop
    // carry it to the server.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    scheduler->advance(Milliseconds(4999));
    // Gives a premature abort the chance to come through; without it the next check could pass
    // just because no event had been handled yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    // 4999 + 1 reaches the 5000 ms set by get(). The abort still needs the event loop to finish
    // the task, hence the wait that follows.
    scheduler->advance(Milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), HttpErrorKind::timedOut);
    EXPECT_TRUE(error->text().contains(QStringLiteral("timed out")));
}

TEST_F(HttpClientTest, TransportFailuresCarryTheClassifierTexts)
{
    // Must stay alive until the refused request is over, since the test relies on its port being
    // closed to connections.
    const testing::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const quint16 closedPort = refusing.port();

    ScriptedResponse cut = ScriptedResponse::text(QByteArray(5000, 'c'));
    // The connection ends after 100 of the 5000 announced bytes, which must be an error and not a
    // short body.
    cut.closeAfter = 100;
    server.on("/cut", cut);

    HttpClient client(scheduler);
    HttpRequest refused;
    refused.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    const auto refusedError = failureOf(client, refused);
    ASSERT_TRUE(refusedError.has_value());
    EXPECT_EQ(refusedError->kind(), HttpErrorKind::connectionRefused);
    EXPECT_TRUE(refusedError->text().contains(QStringLiteral("Connection refused")));

    const auto cutError = failureOf(client, get(QStringLiteral("/cut")));
    ASSERT_TRUE(cutError.has_value());
    EXPECT_TRUE(cutError->text().contains(QStringLiteral("ClientException")));

    HttpRequest unknownHost;
    // The .invalid domain is reserved and belongs to no real host, so the lookup fails without
    // depending on anybody's DNS entries.
    unknownHost.url = QUrl(QStringLiteral("http://no-such-host.invalid/"));
    const auto lookupError = failureOf(client, unknownHost);
    ASSERT_TRUE(lookupError.has_value());
    EXPECT_EQ(lookupError->kind(), HttpErrorKind::hostLookup);
    EXPECT_TRUE(lookupError->text().contains(QStringLiteral("Failed host lookup")));
}

// Answers as servers usually do: every request on one kept connection, a
// HEAD with the Content-Length its GET would have and no body.
class KeepAliveServer : public QObject {
public:
    KeepAliveServer()
    {
        // Port 0 lets the system pick a free port, which url() then reads back. Whether listening
        // worked is left for the test to assert.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                // One buffer per connection, kept alive by the lambda, because a request may
                // arrive spread over several readyRead signals.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] { answer(socket, *buffer); });
            }
        });
    }

    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path)); }

    QTcpServer server;
    // Counts accepted sockets, not requests: two requests on one kept connection raise it once.
    int connections = 0;
    QList<QByteArray> methods;

private:
    void answer(QTcpSocket* socket, QByteArray& buffer)
    {
        buffer += socket->readAll();
        // Answers as many complete requests as the buffer holds and returns at the first
        // incomplete one, whose bytes stay for the next call.
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer.left(end);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                // The name with its colon is 15 characters long. Splitting at the line feed leaves
                // a carriage return at the end, which trimmed() removes before the number is read.
                if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
            }
            // The 4 is the blank line's "\r\n\r\n". A POST with the body {} is complete at end + 6
            // bytes; answering sooner would leave its body to be read as the start of the next
            // request.
            if (buffer.size() < end + 4 + length) return;
            buffer.remove(0, end + 4 + length);
            const QByteArray method = head.left(head.indexOf(' '));
            methods.append(method);
            // The 42 bytes announced for a HEAD are never sent. A client that expected them would
            // wait in vain or swallow the start of the next reply.
            socket->write(method == "HEAD" ? QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n")
                                           : QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nreply"));
        }
    }
};

TEST(HttpClientHeadTest, AHeadEndsWithItsHeaderAndLeavesTheConnectionToTheNextRequest)
{
    KeepAliveServer server;
    ASSERT_TRUE(server.server.isListening());
    HttpClient client;
    HttpRequest head;
    head.url = server.url(QStringLiteral("/health"));
    head.method = "HEAD";
    head.timeout = Milliseconds(3000);
    const HttpResponse answered = runTask(client.send(head));
    EXPECT_EQ(answered.status, 200);
    EXPECT_TRUE(answered.body.isEmpty()) << "the announced length is the GET's, not a body to wait for";

    HttpRequest post;
    post.url = server.url(QStringLiteral("/rpc"));
    post.method = "POST";
    post.body = "{}";
    post.timeout = Milliseconds(3000);
    EXPECT_EQ(runTask(client.send(post)).body, QByteArray("reply"));
    // Exactly one of each: the HEAD was neither repeated nor still in the way of the POST.
    EXPECT_EQ(server.methods, (QList<QByteArray>{"HEAD", "POST"}));
}

// The thread's network ends with replies deleted right before it, and
// begins again for a request sent after it (the sanitizer build's leak check
// at exit tells whether anything of the first manager was left behind).
TEST_F(HttpClientTest, RepliesDeletedRightBeforeTheEndLeaveNothingBehindAndTheNextRequestStillGoes)
{
    ScriptedResponse stalled = ScriptedResponse::text(QByteArray(5000, 's'));
    stalled.stallAfter = 100;
    server.on("/stall", stalled);
    server.on("/after", ScriptedResponse::text("after"));
    const auto deleteStalledRepliesAndEnd = [&] {
        // QPointer turns null when the manager is destroyed, which is how the lambda can report
        // that the manager is really gone.
        QPointer<QNetworkAccessManager> manager = &networkManagerForThisThread();
        QList<QNetworkReply*> replies;
        // The server keeps counting between the two runs: the first goes from 0 to 6, the second
        // from 7 to 13, since the request for /after lies between them.
        const qsizetype before = server.requests().size();
        // As many as Qt runs at once to one host.
        for (int i = 0; i < 6; ++i) replies.append(manager->get(QNetworkRequest(server.url(QStringLiteral("/stall")))));
        EXPECT_TRUE(waitUntil([&] { return server.requests().size() == before + 6; }));
        // The order matters: abort, delete at once rather than later, then end the network with no
        // event loop in between. That is the moment when the manager may still have work pending
        // for these replies.
        for (QNetworkReply* reply : replies) reply->abort();
        qDeleteAll(replies);
        endNetworkOfThisThread();
        return manager.isNull();
    };

    EXPECT_TRUE(deleteStalledRepliesAndEnd());
    HttpClient client(scheduler);
    // The manager is gone by now, so this request has to bring up a new one, which the second run
    // then ends as well.
    EXPECT_EQ(runTask(client.send(get(QStringLiteral("/after")))).body, QByteArray("after"));
    EXPECT_TRUE(deleteStalledRepliesAndEnd());
}

TEST_F(HttpClientTest, RouteOverrideSendsAFixedPortToLoopback)
{
    server.on("/player_api.php", ScriptedResponse::json("[]"));
    // Scheme, host and port must match together; the path of the request is kept and asked of the
    // scripted server.
    HttpClient::addRouteOverride(QStringLiteral("http"), QStringLiteral("panel.example"), 8080, server.url());
    HttpClient client(scheduler);
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://panel.example:8080/player_api.php"));
    EXPECT_EQ(runTask(client.send(request)).body, QByteArray("[]"));
    // The Host header names the loopback address, so the URL itself is replaced and not just the
    // address that is connected to.
    EXPECT_EQ(server.requests().first().header("host"), QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
}

TEST(DecodeUtf8BodyTest, RejectsMalformedBytes)
{
    EXPECT_EQ(decodeUtf8Body(QByteArray("Gr\xc3\xbc\xc3\x9f")), QStringLiteral("Grüß"));
    // One kind of fault each: a byte UTF-8 does not use, a lead byte without its continuation, an
    // overlong form, a surrogate, and a code point above U+10FFFF.
    const QList<QByteArray> malformed = {QByteArray("ab\xff"), QByteArray("\xc3"), QByteArray("\xc0\xaf"), QByteArray("\xed\xa0\x80"),
        QByteArray("\xf4\x90\x80\x80")};
    for (const QByteArray& bytes : malformed) {
        EXPECT_THROW(decodeUtf8Body(bytes), AppError) << bytes.toHex().toStdString();
    }
}

} // namespace
} // namespace tavelin

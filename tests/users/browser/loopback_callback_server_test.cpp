#include "app/users/browser/loopback_callback_server.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/run_task.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavelin {
namespace {

using testing::waitUntil;

// The callback server on a free port and manual time, with real sockets
// coming in the way a browser or another program on this machine would.
class LoopbackCallbackServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server, nullptr); }

    std::unique_ptr<QTcpSocket> connectToServer()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), server->port());
        EXPECT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        return socket;
    }
    // Connections that sit there without a word, accepted by the server.
    std::vector<std::unique_ptr<QTcpSocket>> idleConnections(int count)
    {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < count; ++i) sockets.push_back(connectToServer());
        (void)waitUntil([] { return false; }, std::chrono::milliseconds(50));
        return sockets;
    }
    static bool isClosed(const QTcpSocket& socket) { return socket.state() == QAbstractSocket::UnconnectedState; }
    // The next request the server hands on, if one comes within a second.
    std::optional<LoopbackRequest> nextRequest()
    {
        std::optional<std::optional<LoopbackRequest>> got;
        auto wait = [&]() -> QCoro::Task<> { got.emplace(co_await server->nextRequest()); };
        auto waiting = wait();
        if (!waitUntil([&] { return got.has_value(); }, std::chrono::seconds(1))) {
            server->close();
            (void)waitUntil([&] { return got.has_value(); });
            return std::nullopt;
        }
        return *got;
    }
    // The browser's callback on a connection of its own, and what it hears
    // once the request is answered.
    QByteArray callBack(QTcpSocket& browser)
    {
        browser.write("GET /?code=c0de&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const std::optional<LoopbackRequest> request = nextRequest();
        if (!request) return {};
        EXPECT_EQ(request->parameter(QStringLiteral("code")), QStringLiteral("c0de"));
        server->respond(*request, 200, "text/plain", "signed in");
        QByteArray heard;
        (void)waitUntil([&] {
            heard += browser.readAll();
            return heard.endsWith("signed in");
        });
        return heard;
    }

    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    std::shared_ptr<testing::ManualScheduler> scheduler = std::make_shared<testing::ManualScheduler>(clock);
    std::unique_ptr<LoopbackCallbackServer> server = LoopbackCallbackServer::listen(0, scheduler);
};

// Any program on this machine may open connections to the port: a full
// house of silent ones must not lock the browser out of the callback.
TEST_F(LoopbackCallbackServerTest, SilentConnectionsNeverKeepTheBrowserOut)
{
    const auto silent = idleConnections(LoopbackCallbackServer::kMaxConnections);
    const auto browser = connectToServer();
    EXPECT_TRUE(callBack(*browser).startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(isClosed(*silent.front())) << "the longest silent one made room";
    EXPECT_FALSE(isClosed(*silent.back()));
}

TEST_F(LoopbackCallbackServerTest, AConnectionWithoutAWholeRequestWithinTheIdleTimeIsClosed)
{
    auto silent = connectToServer();
    auto dripping = connectToServer();
    dripping->write("GET /?code=");
    auto answered = connectToServer();
    answered->write("GET /?code=c0de&state=s HTTP/1.1\r\n\r\n");
    const std::optional<LoopbackRequest> awaiting = nextRequest();
    ASSERT_TRUE(awaiting);

    scheduler->advance(LoopbackCallbackServer::kIdleTimeout - Milliseconds(1));
    (void)waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(isClosed(*silent));
    EXPECT_FALSE(isClosed(*dripping));
    scheduler->advance(Milliseconds(1));
    EXPECT_TRUE(waitUntil([&] { return isClosed(*silent) && isClosed(*dripping); }));

    // A request already read waits for its answer however long the
    // exchange behind it takes.
    scheduler->advance(LoopbackCallbackServer::kIdleTimeout * 10);
    server->respond(*awaiting, 200, "text/plain", "signed in");
    QByteArray heard;
    EXPECT_TRUE(waitUntil([&] {
        heard += answered->readAll();
        return heard.endsWith("signed in");
    }));
}

} // namespace
} // namespace tavelin

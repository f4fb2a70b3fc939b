/*
 * Serves HTTP on the loopback and hands the requests one by one to a coroutine. A connection
 * starts in reading_, where readFrom collects bytes until the header ends; it then moves to
 * awaitingAnswer_ under a new id, and the parsed request is queued in ready_. nextRequest takes
 * from that queue or waits on arrival_, and respond finds the connection again by the id. A socket
 * is in at most one of the two maps. close() drops what they still hold and wakes the waiter.
 */
#include "app/users/browser/loopback_callback_server.h"

#include "app/core/completion.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>

namespace tavelin {
namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    default: return "Status";
    }
}

// Query values as a browser sends them: percent-encoded, "+" for a blank.
QString decodeQueryPart(QByteArray part)
{
    // The replacement must come before the decoding, while a real plus is still "%2B": "a+b%2Bc"
    // becomes "a b+c".
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

// The request line "GET /?code=x HTTP/1.1"; none when it is not one.
std::optional<LoopbackRequest> parseRequestLine(const QByteArray& line)
{
    // split keeps empty parts, so a doubled blank gives more than three and the line is refused.
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) return std::nullopt;
    for (const char c : parts[0]) {
        if (c < 'A' || c > 'Z') return std::nullopt;
    }
    QByteArray target = parts[1];
    if (!target.startsWith('/')) return std::nullopt;
    // A fragment is cut off before the query is looked for, so a "?" behind the "#" does not
    // count.
    if (const qsizetype hash = target.indexOf('#'); hash >= 0) target.truncate(hash);
    LoopbackRequest request;
    request.method = parts[0];
    const qsizetype mark = target.indexOf('?');
    // The path is decoded without the "+" rule, which holds for queries only.
    request.path = QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
    if (mark >= 0) {
        for (const QByteArray& pair : target.mid(mark + 1).split('&')) {
            if (pair.isEmpty()) continue;
            // Only the first "=" splits, and the decoding follows the splitting, so an encoded "&"
            // or "=" stays in its value. "code=x&flag&&a=b=c" gives code "x", flag with an empty
            // value and a "b=c"; the empty pair is skipped.
            const qsizetype equals = pair.indexOf('=');
            request.query.append({decodeQueryPart(equals < 0 ? pair : pair.left(equals)), equals < 0 ? QString() : decodeQueryPart(pair.mid(equals + 1))});
        }
    }
    return request;
}

void writeResponse(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body,
    const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty()) head += "Content-Type: " + contentType + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    // The answered connection outlives the server: it closes itself once
    // the answer has gone out, so closing the server right after answering
    // does not cut the page off.
    socket->setParent(nullptr);
    // Without a parent nothing else frees the socket, so it deletes itself on disconnecting.
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(head + body);
    socket->flush();
    // disconnectFromHost waits for the bytes still buffered, where abort() would discard them.
    socket->disconnectFromHost();
}

} // namespace

std::optional<QString> LoopbackRequest::parameter(const QString& name) const
{
    for (const auto& [key, value] : query) {
        // When a name occurs twice, the first value counts.
        if (key == name) return value;
    }
    return std::nullopt;
}

const QList<quint16>& loopbackCandidatePorts()
{
    static const QList<quint16> ports{8123, 8124, 8125};
    return ports;
}

LoopbackCallbackServer::LoopbackCallbackServer(std::shared_ptr<Scheduler> scheduler)
    : scheduler_(std::move(scheduler)), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &LoopbackCallbackServer::accept);
}

LoopbackCallbackServer::~LoopbackCallbackServer() { close(); }

std::unique_ptr<LoopbackCallbackServer> LoopbackCallbackServer::listen(quint16 port, std::shared_ptr<Scheduler> scheduler)
{
    std::unique_ptr<LoopbackCallbackServer> server(new LoopbackCallbackServer(std::move(scheduler)));
    // The IPv4 loopback only: nothing outside this machine can reach it.
    if (!server->server_->listen(QHostAddress(QHostAddress::LocalHost), port)) return nullptr;
    // The port is read back because a requested port of 0 lets the system choose one.
    server->port_ = server->server_->serverPort();
    return server;
}

std::unique_ptr<LoopbackCallbackServer> bindLoopbackServer(std::shared_ptr<Scheduler> scheduler, const QList<quint16>& ports)
{
    for (const quint16 port : ports) {
        // The first port that opens wins: if 8123 is taken, 8124 is tried next.
        if (auto server = LoopbackCallbackServer::listen(port, scheduler)) return server;
    }
    return nullptr;
}

// The numeric address is used because a host name could resolve to IPv6, where this server does
// not listen.
QString LoopbackCallbackServer::redirectUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(port_); }

void LoopbackCallbackServer::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const auto full = [this] { return static_cast<int>(reading_.size() + awaitingAnswer_.size()) >= kMaxConnections; };
        // Both maps count towards the limit, but only a connection still being read can be
        // displaced. When all of them wait for their answers, the new one is refused below.
        if (!closed_ && full() && !reading_.empty()) {
            // Silent connections must never keep the browser's out: the
            // one that has had longest to speak makes room.
            const auto oldest = std::min_element(reading_.begin(), reading_.end(),
                [](const auto& a, const auto& b) { return a.second.arrival < b.second.arrival; });
            dropReading(oldest->first);
        }
        if (closed_ || full()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Reading& entry = reading_[socket];
        entry.arrival = nextArrival_++;
        // The deadline is set once and readFrom does not renew it, so a connection that sends byte
        // by byte gets no more time than a silent one.
        entry.deadline = scheduler_->singleShot(kIdleTimeout, [this, socket] { dropReading(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            // deleteLater is needed because the socket is still emitting this signal.
            if (reading_.erase(socket) != 0) socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, and no signal would announce them
        // again.
        readFrom(socket);
    }
}

void LoopbackCallbackServer::readFrom(QTcpSocket* socket)
{
    auto it = reading_.find(socket);
    if (it == reading_.end()) return;
    QByteArray& buffer = it->second.buffer;
    // At most one byte over the limit is taken: it is enough to show that the request is too
    // large, and the buffer grows no further. With the limit just reached, the next read asks for
    // 1 byte.
    buffer += socket->read(kMaxRequestBytes + 1 - buffer.size());
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > kMaxRequestBytes) {
            reading_.erase(it);
            socket->disconnect(this);
            writeResponse(socket, 431, {}, {}, {});
        }
        return;
    }
    // The line is copied out first, since erasing the entry also destroys the buffer.
    const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
    reading_.erase(it);
    // One request per connection: whatever else comes is not read.
    socket->disconnect(this);
    std::optional<LoopbackRequest> request = parseRequestLine(line);
    if (!request) {
        // A malformed request is answered here and does not reach nextRequest.
        writeResponse(socket, 400, {}, {}, {});
        return;
    }
    request->id = nextId_++;
    awaitingAnswer_.emplace(request->id, QPointer<QTcpSocket>(socket));
    // If the browser leaves before its answer, the entry goes and respond later finds nothing. The
    // request itself stays in the queue.
    connect(socket, &QAbstractSocket::disconnected, this, [this, id = request->id] { awaitingAnswer_.erase(id); });
    deliver(std::move(*request));
}

void LoopbackCallbackServer::deliver(LoopbackRequest request)
{
    ready_.push_back(std::move(request));
    // The request is queued before the waiter wakes, as nextRequest looks there again. arrival_ is
    // emptied before complete(), because the woken coroutine may set a new one.
    if (auto arrival = std::move(arrival_)) arrival->complete();
}

QCoro::Task<std::optional<LoopbackRequest>> LoopbackCallbackServer::nextRequest()
{
    for (;;) {
        // Checked on every round, so a waiter woken by close() gets none.
        if (closed_) co_return std::nullopt;
        if (!ready_.empty()) {
            LoopbackRequest next = std::move(ready_.front());
            ready_.pop_front();
            co_return next;
        }
        auto arrival = std::make_shared<Completion>();
        // There is one slot, so only one nextRequest may wait at a time; a second would replace
        // the first one's completion.
        arrival_ = arrival;
        auto waiter = Completion::waitFor(arrival);
        co_await waiter;
    }
}

void LoopbackCallbackServer::respond(const LoopbackRequest& request, int status, const QByteArray& contentType, const QByteArray& body,
    const QList<QPair<QByteArray, QByteArray>>& headers)
{
    const auto it = awaitingAnswer_.find(request.id);
    // The request was answered already or its connection is gone, so a second answer has no
    // effect.
    if (it == awaitingAnswer_.end()) return;
    QPointer<QTcpSocket> socket = it->second;
    awaitingAnswer_.erase(it);
    if (!socket) return;
    // The server's handlers go before writeResponse adds the one that deletes the socket; the
    // other order would matter only for handlers of this object.
    socket->disconnect(this);
    writeResponse(socket, status, contentType, body, headers);
}

void LoopbackCallbackServer::drop(QTcpSocket* socket)
{
    // The handlers must go first: abort() can emit disconnected, and they would then erase from a
    // map that close() is walking through.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void LoopbackCallbackServer::dropReading(QTcpSocket* socket)
{
    // Erased first: the entry holds the deadline that may be calling.
    if (reading_.erase(socket) != 0) drop(socket);
}

void LoopbackCallbackServer::close()
{
    if (closed_) return;
    // Set before anything is dropped or woken, so that accept and nextRequest already see the
    // server as closed. A repeated call, such as the destructor's, returns above.
    closed_ = true;
    server_->close();
    // drop leaves the map alone; dropReading would erase the entry this loop stands on.
    for (auto& [socket, reading] : reading_) drop(socket);
    reading_.clear();
    for (auto& [id, socket] : awaitingAnswer_) {
        if (socket) drop(socket);
    }
    awaitingAnswer_.clear();
    ready_.clear();
    if (auto arrival = std::move(arrival_)) arrival->complete();
}

} // namespace tavelin

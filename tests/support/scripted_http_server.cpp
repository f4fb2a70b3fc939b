/*
 * Answers HTTP requests on a local socket from prepared replies, including broken and slow ones.
 * Each accepted socket gets a buffer in connections_, which collects bytes until one whole request
 * is there; the request is then parsed, logged and matched to a handler. The reply goes out as a
 * head followed by either a plain body, possibly in timed pieces, or a repeated pattern paced by
 * the client's reading. Everything runs on the event loop, so timers and signals may fire after a
 * socket has gone, and the delayed steps hold it through a QPointer.
 */
#include "tests/support/scripted_http_server.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tavelin::testing {
namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Frames one piece for chunked transfer, with its length in hexadecimal: 26 bytes are preceded by
// "1a". Empty data would give the zero chunk that ends a body, so sendBody calls this only with
// bytes to send.
QByteArray chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

// Tells a header sent with an empty value from one not sent at all, which header() cannot.
bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Splits the still encoded query first and decodes each part afterwards, so that an encoded "%26"
// stays inside its value. The first match wins; a name without "=" gives an empty value, and only
// an absent name gives nullopt.
std::optional<QString> RecordedRequest::queryValue(const QString& name) const
{
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Must come before the percent decoding: "a+b%2Bc" becomes "a b+c", while the other order
        // would turn the encoded plus into a blank too.
        key.replace('+', ' ');
        value.replace('+', ' ');
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(key)) == name) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        }
    }
    return std::nullopt;
}

ScriptedResponse ScriptedResponse::text(QByteArray body, int status, QByteArray contentType)
{
    ScriptedResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers.append({"Content-Type", std::move(contentType)});
    return r;
}

ScriptedResponse ScriptedResponse::json(QByteArray body, int status) { return text(std::move(body), status, "application/json"); }
ScriptedResponse ScriptedResponse::html(QByteArray body, int status) { return text(std::move(body), status, "text/html; charset=utf-8"); }

ScriptedResponse ScriptedResponse::repeated(QByteArray pattern, qint64 totalBytes, QByteArray contentType)
{
    ScriptedResponse response;
    response.headers.append({"Content-Type", contentType});
    response.repeatedPattern = std::move(pattern);
    response.repeatedBytes = totalBytes;
    return response;
}

ScriptedResponse ScriptedResponse::statusOnly(int status)
{
    ScriptedResponse r;
    r.status = status;
    return r;
}

ScriptedResponse& ScriptedResponse::withHeader(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

ScriptedHttpServer::ScriptedHttpServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &ScriptedHttpServer::onNewConnection);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    for (auto& [socket, buffer] : connections_) {
        // abort() can emit disconnected, which would call drop() and erase from the map this loop
        // is walking; cutting the signals first prevents that.
        socket->disconnect(this);
        socket->abort();
    }
}

bool ScriptedHttpServer::listen(quint16 port, const QHostAddress& address) { return server_->listen(address, port); }
quint16 ScriptedHttpServer::port() const { return server_->serverPort(); }

QString ScriptedHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port());
}

QUrl ScriptedHttpServer::url(const QString& pathAndQuery) const { return QUrl(baseUrl() + pathAndQuery); }

void ScriptedHttpServer::on(const QByteArray& path, ScriptedResponse response)
{
    // The handler keeps its own copy of the response and returns a fresh one for each request, so
    // a reply can be served any number of times.
    handlers_[path] = [response](const RecordedRequest&) { return response; };
}

void ScriptedHttpServer::on(const QByteArray& path, RequestHandler handler) { handlers_[path] = std::move(handler); }
void ScriptedHttpServer::onAny(RequestHandler handler) { fallback_ = std::move(handler); }
void ScriptedHttpServer::onUpgrade(std::function<void(QTcpSocket*)> handler) { upgrade_ = std::move(handler); }
void ScriptedHttpServer::stopListening() { server_->close(); }

int ScriptedHttpServer::requestCount(const QByteArray& path) const
{
    int count = 0;
    for (const auto& r : requests_) {
        if (r.path == path) ++count;
    }
    return count;
}

void ScriptedHttpServer::onNewConnection()
{
    // One newConnection signal may stand for several waiting clients, so the queue is emptied each
    // time.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connections_[socket] = {};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    }
}

void ScriptedHttpServer::drop(QTcpSocket* socket)
{
    // Only a socket still in the map is deleted, which makes a second call harmless. Deletion is
    // deferred because this runs inside a signal of that same socket.
    if (connections_.erase(socket) != 0) {
        socket->deleteLater();
    }
}

void ScriptedHttpServer::onReadable(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    QByteArray& buffer = it->second;
    // The upgrade question is settled before any byte is taken from the socket, since the upgrade
    // handler has to read the request itself. peek() leaves the bytes in place, and an incomplete
    // head just waits for the next readyRead. A buffer with content means the question was already
    // answered with no.
    if (upgrade_ && buffer.isEmpty()) {
        const QByteArray head = socket->peek(8192);
        if (head.indexOf("\r\n\r\n") < 0) return;
        if (head.toLower().contains("\r\nupgrade: websocket")) {
            // From here the socket belongs to the handler: without its signals and its map entry,
            // drop() can no longer delete it, and openConnections() stops counting it. The buffer
            // reference is dead after the erase, hence the return straight after the call.
            disconnect(socket, nullptr, this, nullptr);
            connections_.erase(it);
            upgrade_(socket);
            return;
        }
    }
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;

    RecordedRequest request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // value() below yields an empty item where the request line has too few parts.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.rawTarget = first.value(1);
    const qsizetype q = request.rawTarget.indexOf('?');
    request.path = q < 0 ? request.rawTarget : request.rawTarget.left(q);
    request.rawQuery = q < 0 ? QByteArray() : request.rawTarget.mid(q + 1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) contentLength = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with the head ending at 50 and a Content-Length of 10,
    // 64 bytes are needed. Until they are there the buffer is kept, and the head is parsed again
    // on the next readyRead.
    if (buffer.size() < headerEnd + 4 + contentLength) return;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    buffer.clear();
    // One request per connection: the reply closes it.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // Logged before the signal and the handler run, so both already find this request in
    // requests().
    requests_.append(request);
    Q_EMIT requestReceived();
    respond(socket, request);
}

// Picks the handler of the exact path, then the fallback, then a plain 404. The response moves
// into a shared pointer because the timers and signal handlers that send it outlive this call.
void ScriptedHttpServer::respond(QTcpSocket* socket, const RecordedRequest& request)
{
    auto handler = handlers_.find(request.path);
    ScriptedResponse scripted = handler != handlers_.end() ? handler->second(request)
        : fallback_ ? fallback_(request) : ScriptedResponse::text("not found", 404);
    auto response = std::make_shared<ScriptedResponse>(std::move(scripted));
    // The socket stays in connections_, open and silent, until the client leaves or the server is
    // destroyed.
    if (response->neverRespond) return;
    if (response->resetWithoutReply) {
        socket->abort();
        return;
    }

    // The client may hang up during headerDelay, after which drop() deletes the socket; the guard
    // then reads null and nothing is sent.
    QPointer<QTcpSocket> guard(socket);
    auto sendHead = [this, guard, response, isHead = request.method == "HEAD"] {
        if (!guard) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response->status) + ' ' + reasonPhrase(response->status) + "\r\n";
        for (const auto& [name, value] : response->headers) head += name + ": " + value + "\r\n";
        if (response->chunked) {
            head += "Transfer-Encoding: chunked\r\n";
        } else if (!response->withoutLength) {
            // Announces the full length even when stallAfter or closeAfter will cut the body, so
            // that the client can tell it is short.
            const qint64 length = response->repeatedBytes > 0 ? response->repeatedBytes : response->body.size();
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        guard->write(head);
        // A HEAD reply carries the same headers as a GET, length included, but no body.
        if (isHead) {
            guard->disconnectFromHost();
            return;
        }
        if (response->repeatedBytes > 0) {
            sendRepeated(guard, response);
        } else {
            sendBody(guard, response, 0);
        }
    };
    if (response->headerDelay.count() > 0) {
        QTimer::singleShot(response->headerDelay, this, sendHead);
    } else {
        sendHead();
    }
}

// Sends one piece from `offset` and schedules itself for the rest. A body of 10 bytes with
// dripBytes 4 goes out as 4, 4 and 2; with closeAfter 6 it goes out as 4 and 2, and then the
// connection closes. Without dripBytes the piece reaches the limit at once and no timer is needed.
void ScriptedHttpServer::sendBody(QTcpSocket* socket, std::shared_ptr<ScriptedResponse> response, qsizetype offset)
{
    const qsizetype total = response->body.size();
    qsizetype limit = total;
    if (response->stallAfter) limit = std::min(limit, *response->stallAfter);
    if (response->closeAfter) limit = std::min(limit, *response->closeAfter);

    const qsizetype piece = response->dripBytes > 0 ? response->dripBytes : limit - offset;
    const qsizetype end = std::min(limit, offset + std::max<qsizetype>(piece, 0));
    if (end > offset) {
        const QByteArray data = response->body.mid(offset, end - offset);
        socket->write(response->chunked ? chunk(data) : data);
    }
    if (end < limit) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response->dripInterval, this, [this, guard, response, end] {
            if (guard) sendBody(guard, response, end);
        });
        return;
    }
    // A limit at or beyond the body's end has no effect, and the reply finishes normally. When it
    // does cut, a chunked body gets no closing chunk, so the client sees it as broken off.
    if (response->closeAfter && *response->closeAfter < total) {
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    if (response->stallAfter && *response->stallAfter < total) {
        return; // keep the connection open and silent
    }
    // The zero chunk marks a complete chunked body. disconnectFromHost() still sends what is
    // waiting before it closes.
    if (response->chunked) socket->write("0\r\n\r\n");
    socket->disconnectFromHost();
}

void ScriptedHttpServer::sendRepeated(QTcpSocket* socket, std::shared_ptr<ScriptedResponse> response)
{
    // Builds blocks of about 256 KiB to keep the number of writes low: a pattern of 1000 bytes is
    // repeated 262 times, and one larger than 256 KiB is used once. Whole copies keep the pattern
    // unbroken from one block to the next.
    const qsizetype copies = std::max<qsizetype>(1, 256 * 1024 / std::max<qsizetype>(1, response->repeatedPattern.size()));
    const QByteArray block = response->repeatedPattern.repeated(copies);
    auto sent = std::make_shared<qint64>(0);
    QPointer<QTcpSocket> guard(socket);
    // Tops the socket up to a few blocks each time it has written some.
    auto topUp = [guard, response, sent, block] {
        if (!guard || *sent >= response->repeatedBytes) return;
        // Stops queuing once four blocks are waiting, which bounds the memory used however large
        // the total is. The last block is cut to fit: 600000 bytes in blocks of 262144 go out as
        // 262144, 262144 and 75712.
        while (*sent < response->repeatedBytes && guard->bytesToWrite() < 4 * block.size()) {
            const qint64 size = std::min<qint64>(block.size(), response->repeatedBytes - *sent);
            guard->write(block.constData(), size);
            *sent += size;
        }
        if (*sent >= response->repeatedBytes) guard->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, this, topUp);
    // The first call starts the flow; afterwards each bytesWritten signal continues it until
    // `sent` reaches the total.
    topUp();
}

} // namespace tavelin::testing

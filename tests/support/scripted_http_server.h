#pragma once

#include "app/core/scheduler.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace tavelin::testing {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as it reached the server.
struct RecordedRequest {
    QByteArray method;
    QByteArray rawTarget; // exactly as sent: path and query, still encoded
    QByteArray path;      // the target up to "?"
    QByteArray rawQuery;  // the target after "?", still encoded
    HeaderList headers;
    QByteArray body;

    // The first header of that name (case-insensitive), or an empty value.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // A query parameter, decoded ("+" read as a blank).
    std::optional<QString> queryValue(const QString& name) const;
};

// What the server sends for one request, and how. Delays and drips use real
// time on the server's side; clients under test keep their own scheduler.
struct ScriptedResponse {
    int status = 200;
    HeaderList headers;
    QByteArray body;

    Milliseconds headerDelay{0};            // wait before anything is sent
    bool neverRespond = false;              // read the request, send nothing
    bool resetWithoutReply = false;         // read the request, close the connection at once
    bool chunked = false;                   // Transfer-Encoding: chunked
    bool withoutLength = false;             // no Content-Length: the body ends with the connection
    qsizetype dripBytes = 0;                // send the body in pieces of this size...
    Milliseconds dripInterval{0};           // ...this far apart
    std::optional<qsizetype> stallAfter;    // after this many body bytes, send nothing more
    std::optional<qsizetype> closeAfter;    // after this many body bytes, close the connection
    // A body of this many bytes made of `repeatedPattern` over and over,
    // written only as fast as the client reads it: far more than a test
    // could hold. Replaces `body`.
    qint64 repeatedBytes = 0;
    QByteArray repeatedPattern;

    static ScriptedResponse text(QByteArray body, int status = 200, QByteArray contentType = "text/plain; charset=utf-8");
    static ScriptedResponse json(QByteArray body, int status = 200);
    static ScriptedResponse html(QByteArray body, int status = 200);
    static ScriptedResponse statusOnly(int status);
    static ScriptedResponse repeated(QByteArray pattern, qint64 totalBytes, QByteArray contentType = "application/octet-stream");

    ScriptedResponse& withHeader(QByteArray name, QByteArray value);
};

using RequestHandler = std::function<ScriptedResponse(const RecordedRequest&)>;

// A loopback HTTP/1.1 server scripted per path. Every request is logged with
// its raw target and headers. A path without a script answers 404.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedHttpServer(QObject* parent = nullptr);
    ~ScriptedHttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. True on success.
    bool listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by the path.
    QString baseUrl() const;
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    void on(const QByteArray& path, ScriptedResponse response);
    void on(const QByteArray& path, RequestHandler handler);
    // Answers every path that has no script of its own.
    void onAny(RequestHandler handler);
    // Hands a connection whose request asks for a WebSocket upgrade, still
    // unread, to `handler` (which takes the socket over) instead of answering it.
    void onUpgrade(std::function<void(QTcpSocket*)> handler);

    // Stops accepting connections (new ones are refused); listen() again on
    // the same port to come back.
    void stopListening();

    const QList<RecordedRequest>& requests() const { return requests_; }
    int requestCount(const QByteArray& path) const;
    void clearRequests() { requests_.clear(); }
    // Connections open right now (a stalled reply keeps one open).
    int openConnections() const { return static_cast<int>(connections_.size()); }

Q_SIGNALS:
    void requestReceived();

private:
    struct Connection;
    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const RecordedRequest& request);
    void sendBody(QTcpSocket* socket, std::shared_ptr<ScriptedResponse> response, qsizetype offset);
    void sendRepeated(QTcpSocket* socket, std::shared_ptr<ScriptedResponse> response);
    void drop(QTcpSocket* socket);

    QTcpServer* server_;
    std::map<QByteArray, RequestHandler> handlers_;
    RequestHandler fallback_;
    std::function<void(QTcpSocket*)> upgrade_;
    QList<RecordedRequest> requests_;
    std::map<QTcpSocket*, QByteArray> connections_;
};

} // namespace tavelin::testing

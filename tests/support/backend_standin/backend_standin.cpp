/*
 * Answers the client's HTTP requests on loopback and keeps the switches with which tests change
 * those answers. Each request reaches route, which tries a scripted reply first, then an active
 * failure, then the public key check, and only then hands over to the auth, table or function code
 * by path prefix. Upgrade requests leave this path and go to the realtime side. start must have
 * succeeded before baseUrl names a usable address.
 */
#include "tests/support/backend_standin/backend_standin.h"

#include "tests/support/backend_standin/standin_wire.h"

#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

namespace tavelin::testing {

StandinReply StandinReply::json(const json::value& value, int status)
{
    StandinReply reply;
    reply.status = status;
    reply.body = serializeJson(value);
    return reply;
}

StandinReply StandinReply::text(QByteArray body, QByteArray contentType, int status)
{
    StandinReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

// Null details and hint are written out, so the body has all four members whatever the error.
StandinReply StandinReply::error(int status, const QString& code, const QString& message)
{
    json::object body;
    body["code"] = toJsonString(code);
    body["message"] = toJsonString(message);
    body["details"] = nullptr;
    body["hint"] = nullptr;
    return json(body, status);
}

BackendStandin::BackendStandin(std::shared_ptr<Clock> clock, QString publicKey, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), publicKey_(std::move(publicKey)),
      websockets_(new QWebSocketServer(QStringLiteral("tavelin-standin"), QWebSocketServer::NonSecureMode, this))
{
    http_.onAny([this](const RecordedRequest& request) { return route(request); });
    http_.onUpgrade([this](QTcpSocket* socket) { acceptSocket(socket); });
    connect(websockets_, &QWebSocketServer::newConnection, this, &BackendStandin::onSocketConnected);
}

BackendStandin::~BackendStandin()
{
    for (auto& [socket, channels] : sockets_) {
        // Disconnecting first keeps abort from signalling back into this object, which could
        // change sockets_ while the loop walks it.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

bool BackendStandin::start(quint16 port)
{
    if (!http_.listen(port)) return false;
    // Read back from the server because port 0 lets the system choose one.
    port_ = http_.port();
    return true;
}

quint16 BackendStandin::port() const { return port_; }
QString BackendStandin::baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(port_); }

QString BackendStandin::newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Matches the whole path, so a longer path under it is not counted.
QList<RecordedRequest> BackendStandin::requestsTo(const QByteArray& path) const
{
    QList<RecordedRequest> matching;
    for (const auto& request : http_.requests()) {
        if (request.path == path) matching.append(request);
    }
    return matching;
}

void BackendStandin::setFailure(StandinFailure failure, QByteArray pathPrefix, Milliseconds delay)
{
    // Read before failure_ is overwritten: only a change into or out of unreachable touches the
    // listener, so repeating a state does not stop or start it twice.
    const bool wasUnreachable = failure_ == StandinFailure::unreachable;
    failure_ = failure;
    failurePrefix_ = std::move(pathPrefix);
    failureDelay_ = delay;
    if (failure == StandinFailure::unreachable && !wasUnreachable) {
        http_.stopListening();
        dropRealtimeConnections();
    } else if (failure != StandinFailure::unreachable && wasUnreachable) {
        // The same port again, so a base URL handed out earlier still works.
        http_.listen(port_);
    }
}

// No response clears the script for that path; a new one replaces the old.
void BackendStandin::scriptReply(const QByteArray& path, std::optional<ScriptedResponse> response)
{
    if (response) {
        scripted_[path] = std::move(*response);
    } else {
        scripted_.erase(path);
    }
}

ScriptedResponse BackendStandin::route(const RecordedRequest& request)
{
    // A script wins over an active failure and skips the key check; it needs the exact path.
    if (auto it = scripted_.find(request.path); it != scripted_.end()) return it->second;
    // An empty prefix matches every path.
    const bool failing = failure_ != StandinFailure::none && failure_ != StandinFailure::unreachable
        && request.path.startsWith(failurePrefix_);
    // These failures return before routing, so a failed write changes no rows. A slow request
    // falls through and is handled normally.
    if (failing) {
        switch (failure_) {
        case StandinFailure::serverError: return restErrorReply(500, QStringLiteral("XX000"), QStringLiteral("Internal server error"));
        case StandinFailure::malformedJson: return ScriptedResponse::json("{\"rows\": [1, 2", 200);
        case StandinFailure::stall: {
            ScriptedResponse silent;
            silent.neverRespond = true;
            return silent;
        }
        default: break;
        }
    }
    const QByteArray& path = request.path;
    // Reachability probes and the browser's visit to the provider page come without the key.
    const bool open = path == "/auth/v1/health" || path == "/auth/v1/authorize" || (path == "/rest/v1/" && request.method == "HEAD");
    ScriptedResponse response;
    if (!open && request.header("apikey") != publicKey_.toUtf8()) {
        response = restErrorReply(401, QStringLiteral("401"), QStringLiteral("Invalid API key"));
    } else if (path.startsWith("/auth/v1/")) {
        // The prefix is 9 bytes long, so "/auth/v1/token" is passed on as "token".
        response = routeAuth(request, path.mid(9));
    } else if (path.startsWith("/rest/v1/")) {
        response = routeRest(request, path.mid(9));
    } else if (path.startsWith("/functions/v1/")) {
        const Caller caller = callerOf(request, false);
        // A refused caller never reaches the handler. The function prefix is 14 bytes long.
        response = caller.refusal ? *caller.refusal : routeCall(request, QString::fromUtf8(path.mid(14)), functions_, true);
    } else {
        response = ScriptedResponse::text("not found", 404);
    }
    // Set after routing, so a slow write has already taken effect while its answer waits.
    if (failing && failure_ == StandinFailure::slow) response.headerDelay = failureDelay_;
    return response;
}

// Registering a name again replaces its handler.
void BackendStandin::onProcedure(const QString& name, StandinHandler handler) { procedures_[name] = std::move(handler); }
void BackendStandin::onFunction(const QString& name, StandinHandler handler) { functions_[name] = std::move(handler); }

QList<StandinCall> BackendStandin::calls(const QString& name) const
{
    QList<StandinCall> matching;
    for (const auto& call : calls_) {
        if (call.name == name) matching.append(call);
    }
    return matching;
}

} // namespace tavelin::testing

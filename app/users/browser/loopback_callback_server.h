#pragma once

#include "app/core/scheduler.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace tavelin {

class Completion;

// One request the browser sent to the loopback server.
struct LoopbackRequest {
    quint64 id = 0;
    QByteArray method;
    QString path; // decoded, "/" for the bare address
    // Query parameters in their order, decoded ("+" read as a blank).
    QList<QPair<QString, QString>> query;

    // The first value of the parameter, or none when it is not there.
    std::optional<QString> parameter(const QString& name) const;
};

// The one-shot HTTP server on 127.0.0.1 that the browser comes back to
// after a provider sign-in. It reads one request per connection (a request
// line and headers of at most kMaxRequestBytes within kIdleTimeout of
// connecting; a body is never read) and answers each with one response
// before closing that connection. Any program on this machine can connect,
// so connections that say nothing are closed after a few seconds and, while
// all kMaxConnections places are taken, make room for a new one.
class LoopbackCallbackServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRequestBytes = 16 * 1024;
    // Connections open at once. When all are taken, the one that has been
    // reading longest is dropped for the newcomer.
    static constexpr int kMaxConnections = 32;
    // How long a connection may take to send its whole request.
    static constexpr Milliseconds kIdleTimeout{5000};

    ~LoopbackCallbackServer() override;

    // Listens on 127.0.0.1 and the port; none when the port cannot be bound.
    static std::unique_ptr<LoopbackCallbackServer> listen(quint16 port, std::shared_ptr<Scheduler> scheduler);

    quint16 port() const { return port_; }
    // "http://127.0.0.1:" and the port, without a path.
    QString redirectUrl() const;
    bool isClosed() const { return closed_; }
    // Stops listening and drops every connection still waiting for an
    // answer; answers already given are still delivered.
    void close();

    // The next request, in the order they arrived; none once closed.
    QCoro::Task<std::optional<LoopbackRequest>> nextRequest();
    // Answers the request and closes its connection; nothing when the
    // browser has gone meanwhile.
    void respond(const LoopbackRequest& request, int status, const QByteArray& contentType, const QByteArray& body,
        const QList<QPair<QByteArray, QByteArray>>& headers = {});

private:
    explicit LoopbackCallbackServer(std::shared_ptr<Scheduler> scheduler);
    void accept();
    void readFrom(QTcpSocket* socket);
    void deliver(LoopbackRequest request);
    void drop(QTcpSocket* socket);
    // Stops reading from the connection and drops it.
    void dropReading(QTcpSocket* socket);

    // A connection whose request has not all arrived yet.
    struct Reading {
        QByteArray buffer;
        quint64 arrival = 0;
        std::unique_ptr<TimerHandle> deadline;
    };

    std::shared_ptr<Scheduler> scheduler_;
    QTcpServer* server_;
    quint16 port_ = 0;
    bool closed_ = false;
    quint64 nextId_ = 1;
    quint64 nextArrival_ = 0;
    std::map<QTcpSocket*, Reading> reading_;
    std::map<quint64, QPointer<QTcpSocket>> awaitingAnswer_;
    std::deque<LoopbackRequest> ready_;
    std::shared_ptr<Completion> arrival_;
};

// The ports a browser sign-in tries, in order.
const QList<quint16>& loopbackCandidatePorts();

// The server on the first of the ports that binds; none when none does.
std::unique_ptr<LoopbackCallbackServer> bindLoopbackServer(
    std::shared_ptr<Scheduler> scheduler, const QList<quint16>& ports = loopbackCandidatePorts());

} // namespace tavelin

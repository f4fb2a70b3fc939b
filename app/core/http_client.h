#pragma once

#include "app/core/errors.h"
#include "app/core/scheduler.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace tavelin {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    HttpHeaders headers;
    QByteArray body;
    // The whole exchange, from sending to the last body byte; the reply is
    // aborted when it runs out.
    Milliseconds timeout{30000};
    // The most body bytes accepted; a reply that declares or sends more is
    // aborted. Every reply from outside is capped.
    qint64 maxBytes = 64LL * 1024 * 1024;
    bool followRedirects = true;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    // The address that answered, after redirects.
    QUrl url;

    // The first header of that name (case-insensitive), or an empty value.
    QByteArray header(const QByteArray& name) const;
};

enum class HttpErrorKind { hostLookup, connectionRefused, connectionClosed, timedOut, tls, network, tooLarge, cancelled };

// A transport failure. Its text is what the error classifiers look for:
// "Failed host lookup", "Connection refused", "Connection reset", "timed out",
// "HandshakeException", "Network is unreachable", each behind the exception
// kind ("SocketException: ", "ClientException: ", "TimeoutException: ").
class HttpError : public AppError {
public:
    HttpError(HttpErrorKind kind, const QString& text) : AppError(text), kind_(kind) {}
    HttpErrorKind kind() const { return kind_; }

private:
    HttpErrorKind kind_;
};

// The one HTTP helper of the program: plain requests with a time-out that
// aborts the reply, a byte cap, and Qt's network errors mapped onto texts.
// Runs on the thread that created it, with that thread's network manager.
class HttpClient {
public:
    explicit HttpClient(std::shared_ptr<Scheduler> scheduler = systemScheduler());

    // Sends the request and collects the whole body. Any HTTP status is a
    // response; only transport failures, the time-out and the cap raise
    // HttpError.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Sends the request and hands the body over piece by piece as it
    // arrives; `onHead` sees the status and headers (body empty) before the
    // first piece. A callback that throws aborts the reply and the exception
    // reaches the caller. Gives the head once the body is complete.
    QCoro::Task<HttpResponse> stream(HttpRequest request, std::function<void(const HttpResponse& head)> onHead,
        std::function<void(QByteArrayView piece)> onData);

    // Test seam: requests to scheme://host:port go to `target` (scheme, host
    // and port replaced) instead, so fixed ports can be served on loopback.
    static void addRouteOverride(const QString& scheme, const QString& host, int port, const QUrl& target);
    static void clearRouteOverrides();

private:
    std::shared_ptr<Scheduler> scheduler_;
};

// Gathers a reply body of at most `cap` bytes, holding it once: in a buffer
// of the announced length when there is one, else as the pieces that
// arrived, joined once at the end. Raises HttpError tooLarge past the cap.
class BodyCollector {
public:
    explicit BodyCollector(qint64 cap) : cap_(cap) {}
    // The length the reply announced, before any piece.
    void expect(qint64 length);
    void add(QByteArrayView piece);
    QByteArray take();

private:
    qint64 cap_;
    qint64 received_ = 0;
    QByteArray buffer_;
    QList<QByteArray> pieces_;
};

// The network manager of the calling thread, created on first use.
QNetworkAccessManager& networkManagerForThisThread();

// Strict UTF-8 decoding of a body; raises AppError "FormatException: Invalid
// UTF-8 byte (at offset N)" for malformed bytes.
QString decodeUtf8Body(QByteArrayView body);
// The same check without building the text, for bodies that are read as
// UTF-8 bytes (JSON replies): raises the same error.
void requireUtf8Body(QByteArrayView body);

} // namespace tavelin

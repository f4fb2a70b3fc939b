#include "app/core/http_client.h"

#include "app/core/running_requests.h"
#include "app/core/utf8.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadStorage>

namespace tavelin {
namespace {

QThreadStorage<QNetworkAccessManager*>& networkManagers()
{
    static QThreadStorage<QNetworkAccessManager*> managers;
    return managers;
}

QMap<QString, QUrl>& routeOverrides()
{
    static QMap<QString, QUrl> routes;
    return routes;
}

QString routeKey(const QString& scheme, const QString& host, int port)
{
    return scheme.toLower() + QStringLiteral("://") + host.toLower() + u':' + QString::number(port);
}

QUrl applyRouteOverride(const QUrl& url)
{
    if (routeOverrides().isEmpty()) return url;
    const int port = url.port(url.scheme() == u"https" ? 443 : 80);
    const auto it = routeOverrides().constFind(routeKey(url.scheme(), url.host(), port));
    if (it == routeOverrides().constEnd()) return url;
    QUrl routed = url;
    routed.setScheme(it->scheme());
    routed.setHost(it->host());
    routed.setPort(it->port());
    return routed;
}

HttpError errorFor(QNetworkReply::NetworkError code, const QString& detail, const QUrl& url)
{
    const QString host = url.host();
    switch (code) {
    case QNetworkReply::HostNotFoundError:
        return HttpError(HttpErrorKind::hostLookup, QStringLiteral("SocketException: Failed host lookup: '") + host + u'\'');
    case QNetworkReply::ConnectionRefusedError:
        return HttpError(HttpErrorKind::connectionRefused,
            QStringLiteral("SocketException: Connection refused (host: ") + host + QStringLiteral(", port: ") + QString::number(url.port(url.scheme() == u"https" ? 443 : 80)) + u')');
    case QNetworkReply::RemoteHostClosedError:
        return HttpError(HttpErrorKind::connectionClosed, QStringLiteral("ClientException: Connection reset by peer before the reply was complete"));
    case QNetworkReply::TimeoutError:
        return HttpError(HttpErrorKind::timedOut, QStringLiteral("TimeoutException: Connection timed out"));
    case QNetworkReply::SslHandshakeFailedError:
        return HttpError(HttpErrorKind::tls, QStringLiteral("HandshakeException: Handshake error in client (") + detail + u')');
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return HttpError(HttpErrorKind::network, QStringLiteral("SocketException: Network is unreachable (") + detail + u')');
    case QNetworkReply::OperationCanceledError:
        return HttpError(HttpErrorKind::cancelled, QStringLiteral("ClientException: Request cancelled"));
    default:
        return HttpError(HttpErrorKind::network, QStringLiteral("ClientException: ") + detail);
    }
}

HttpResponse headOf(QNetworkReply& reply)
{
    HttpResponse head;
    head.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& pair : reply.rawHeaderPairs()) head.headers.append(pair);
    head.url = reply.url();
    return head;
}

QString tooLargeText(qint64 cap)
{
    return QStringLiteral("ClientException: Reply too large (over ") + QString::number(cap) + QStringLiteral(" bytes)");
}

} // namespace

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

QNetworkAccessManager& networkManagerForThisThread()
{
    QThreadStorage<QNetworkAccessManager*>& managers = networkManagers();
    if (!managers.hasLocalData()) {
        auto* manager = new QNetworkAccessManager;
        manager->setAutoDeleteReplies(false);
        managers.setLocalData(manager);
    }
    return *managers.localData();
}

void endNetworkOfThisThread()
{
    QThreadStorage<QNetworkAccessManager*>& managers = networkManagers();
    if (!managers.hasLocalData()) return;
    abortRunningRequestsOfThisThread();
    // Left to the thread's storage, the main thread's manager would go with
    // the application object, and Qt's network thread, stopped that late,
    // leaves blocks of its connections behind. So the replies go first and
    // the manager after them, while the application object is still there.
    qDeleteAll(managers.localData()->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    managers.setLocalData(nullptr);
}

bool abortRunningRequestsOfThisThread()
{
    bool any = false;
    // Work woken this way may start a request of its own: a few rounds.
    for (int round = 0; round < 5; ++round) {
        bool aborted = false;
        QList<QPointer<QNetworkReply>> replies;
        for (QNetworkReply* reply : networkManagerForThisThread().findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) replies.append(reply);
        for (const QPointer<QNetworkReply>& reply : std::as_const(replies)) {
            if (reply && reply->isRunning()) {
                reply->abort();
                aborted = true;
            }
        }
        // What waits on a reply wakes from a queued signal, and the event
        // loop that would deliver it has ended: deliver it now. That holds
        // for a reply that finished just before the end too, which is no
        // longer running but whose waiter has not woken yet.
        QCoreApplication::sendPostedEvents();
        if (!aborted) return any;
        any = true;
    }
    return any;
}

HttpClient::HttpClient(std::shared_ptr<Scheduler> scheduler) : scheduler_(std::move(scheduler)) {}

void HttpClient::addRouteOverride(const QString& scheme, const QString& host, int port, const QUrl& target)
{
    routeOverrides().insert(routeKey(scheme, host, port), target);
}

void HttpClient::clearRouteOverrides() { routeOverrides().clear(); }

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    // A body grown piece by piece through appends holds up to two and a
    // half times its size while it grows; a reply near the cap would then
    // need several times the cap. So the body goes straight into a buffer of
    // the announced length, and pieces of a reply without one (or that runs
    // past it, as an inflated one does) are kept apart and joined once.
    BodyCollector body(request.maxBytes);
    // Named, not built inside the co_await: g++ 12 may destroy temporaries
    // of a co_await expression twice.
    std::function<void(const HttpResponse&)> announce = [&body](const HttpResponse& head) {
        bool known = false;
        const qint64 length = head.header("Content-Length").trimmed().toLongLong(&known);
        if (known) body.expect(length);
    };
    std::function<void(QByteArrayView)> collect = [&body](QByteArrayView piece) { body.add(piece); };
    auto streaming = stream(std::move(request), std::move(announce), std::move(collect));
    HttpResponse head = co_await streaming;
    head.body = body.take();
    co_return head;
}

void BodyCollector::expect(qint64 length)
{
    if (length > 0 && length <= cap_ && received_ == 0) buffer_.reserve(length);
}

void BodyCollector::add(QByteArrayView piece)
{
    if (received_ + piece.size() > cap_) throw HttpError(HttpErrorKind::tooLarge, tooLargeText(cap_));
    received_ += piece.size();
    if (pieces_.isEmpty() && buffer_.size() + piece.size() <= buffer_.capacity()) {
        buffer_.append(piece);
        return;
    }
    if (!buffer_.isEmpty()) pieces_.append(std::exchange(buffer_, QByteArray()));
    pieces_.append(piece.toByteArray());
}

QByteArray BodyCollector::take()
{
    if (pieces_.isEmpty()) return std::exchange(buffer_, QByteArray());
    QByteArray joined;
    joined.reserve(received_);
    for (const QByteArray& piece : std::exchange(pieces_, {})) joined.append(piece);
    received_ = 0;
    return joined;
}

QCoro::Task<HttpResponse> HttpClient::stream(HttpRequest request, std::function<void(const HttpResponse& head)> onHead,
    std::function<void(QByteArrayView piece)> onData)
{
    QNetworkRequest qrequest(applyRouteOverride(request.url));
    for (const auto& [name, value] : request.headers) qrequest.setRawHeader(name, value);
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    qrequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkAccessManager& manager = networkManagerForThisThread();
    // GET and HEAD go through their own calls: sent as a custom verb, Qt
    // would wait for the body a HEAD reply's Content-Length announces but
    // never sends, holding the connection for the next request.
    QNetworkReply* raw = nullptr;
    if (request.body.isEmpty() && request.method == "GET") {
        raw = manager.get(qrequest);
    } else if (request.body.isEmpty() && request.method == "HEAD") {
        raw = manager.head(qrequest);
    } else {
        raw = manager.sendCustomRequest(qrequest, request.method, request.body);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) {
        r->disconnect();
        if (r->isRunning()) r->abort();
        r->deleteLater();
    });

    bool timedOut = false;
    bool headSeen = false;
    std::exception_ptr failure;
    qint64 received = 0;
    const qint64 cap = request.maxBytes;
    QPointer<QNetworkReply> guard(raw);

    auto fail = [&](std::exception_ptr error) {
        if (!failure) failure = error;
        if (guard && guard->isRunning()) guard->abort();
    };
    auto deliverHead = [&] {
        if (headSeen || failure || !guard) return;
        if (!guard->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
        if (guard->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid() && request.followRedirects) return;
        headSeen = true;
        const QVariant length = guard->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            fail(std::make_exception_ptr(HttpError(HttpErrorKind::tooLarge,
                QStringLiteral("ClientException: Reply too large (") + QString::number(length.toLongLong()) + QStringLiteral(" bytes)"))));
            return;
        }
        if (onHead) {
            try {
                onHead(headOf(*guard));
            } catch (...) {
                fail(std::current_exception());
            }
        }
    };

    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, deliverHead);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [&] {
        deliverHead();
        if (failure || !guard) return;
        const QByteArray piece = guard->readAll();
        received += piece.size();
        if (received > cap) {
            fail(std::make_exception_ptr(HttpError(HttpErrorKind::tooLarge, tooLargeText(cap))));
            return;
        }
        try {
            if (onData) onData(piece);
        } catch (...) {
            fail(std::current_exception());
        }
    });

    auto timer = scheduler_->singleShot(request.timeout, [&] {
        timedOut = true;
        if (guard && guard->isRunning()) guard->abort();
    });

    if (raw->isRunning()) {
        co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    }
    timer.reset();
    if (failure) std::rethrow_exception(failure);
    if (timedOut) {
        throw HttpError(HttpErrorKind::timedOut, QStringLiteral("TimeoutException: Request to ") + request.url.host()
                + QStringLiteral(" timed out after ") + QString::number(request.timeout.count()) + QStringLiteral(" ms"));
    }
    // Bytes that arrived together with the finished signal.
    if (raw->bytesAvailable() > 0) {
        deliverHead();
        const QByteArray rest = raw->readAll();
        received += rest.size();
        if (received > cap) throw HttpError(HttpErrorKind::tooLarge, tooLargeText(cap));
        if (onData) onData(rest);
    }
    // Codes below 100 are transport failures (no reply, or a reply cut
    // off); the rest describe HTTP statuses, which are the caller's to read.
    const QNetworkReply::NetworkError code = raw->error();
    const bool transportFailure = code != QNetworkReply::NoError && code < QNetworkReply::ProxyConnectionRefusedError;
    if (transportFailure || !raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        throw errorFor(code == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : code, raw->errorString(), request.url);
    }
    deliverHead();
    HttpResponse head = headOf(*raw);
    co_return head;
}

void requireUtf8Body(QByteArrayView body)
{
    const qsizetype offset = findInvalidUtf8(body);
    if (offset >= 0) {
        throw AppError(QStringLiteral("FormatException: Invalid UTF-8 byte (at offset ") + QString::number(offset) + u')');
    }
}

QString decodeUtf8Body(QByteArrayView body)
{
    requireUtf8Body(body);
    return QString::fromUtf8(body);
}

} // namespace tavelin

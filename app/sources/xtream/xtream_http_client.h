#pragma once

#include "app/catalog/decoding/json_decoder.h"
#include "app/core/http_client.h"
#include "app/core/scheduler.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QtConcurrent>

#include <functional>
#include <memory>

namespace tavelin {

using QueryParameters = QList<QPair<QString, QString>>;

// A panel's reply body: the bytes, checked to be UTF-8 (JSON is read straight
// from them, never copied into UTF-16), and how many there were.
struct FetchedText {
    QByteArray body;
    qint64 byteCount = 0;
};

// Bodies from this size on are decoded on a background worker.
constexpr qint64 kBackgroundDecodeBytes = 131072;
// No panel reply is accepted above this size: a catalogue of several hundred
// thousand titles stays well below, a runaway reply cannot exhaust memory.
constexpr qint64 kXtreamReplyCap = 256LL * 1024 * 1024;

// Whether background workers run on this machine; probed once per process.
QCoro::Task<bool> backgroundWorkerAvailable();

// Runs `job` on a background worker when the body is large and workers run,
// else inline. The job takes and returns plain data only.
template <class T>
QCoro::Task<T> decodeOnBackgroundIfLarge(qint64 byteCount, std::function<T()> job)
{
    // Kept as separate statements: g++ 12 miscompiles co_await inside "&&".
    bool background = false;
    if (byteCount >= kBackgroundDecodeBytes) background = co_await backgroundWorkerAvailable();
    if (!background) co_return job();
    QFuture<T> running = QtConcurrent::run(std::move(job));
    co_return co_await running;
}

// The transport of one panel account: its own HTTP client and its API
// address ("<origin>/player_api.php?username=…&password=…").
class XtreamHttpClient {
public:
    XtreamHttpClient(QUrl apiBase, QueryParameters credentials, std::shared_ptr<Scheduler> scheduler);

    // The API address itself: the account-info call.
    QUrl apiUri() const;
    // The API address with "action" and the extra parameters after the
    // credentials; a later key replaces an earlier one.
    QUrl buildActionUri(const QString& action, const QueryParameters& extra = {}) const;

    // GET with no headers of its own; `limit` is the caller's limit for the
    // whole call, after which the reply is aborted. Only status 200 passes
    // (RequestException otherwise); the body must be UTF-8.
    QCoro::Task<FetchedText> fetchText(QUrl uri, Milliseconds limit);

    // fetchText, then the reader over the decoded JSON; the decoder's
    // remarks are dropped.
    template <class T>
    QCoro::Task<T> getDecoded(QUrl uri, std::function<T(const json::value&, JsonDecodeContext&)> reader, Milliseconds limit)
    {
        FetchedText fetched = co_await fetchText(std::move(uri), limit);
        const qint64 size = fetched.byteCount;
        // Named, not a temporary: g++ 12 destroys temporaries of a co_await
        // expression twice, and this one owns the body.
        std::function<T()> job = [body = std::move(fetched.body), reader = std::move(reader)]() {
            return decodeWithDiagnostics(reader, body).takeValue();
        };
        QCoro::Task<T> decoding = decodeOnBackgroundIfLarge<T>(size, std::move(job));
        co_return co_await decoding;
    }

private:
    QUrl withQuery(const QueryParameters& parameters) const;

    HttpClient http_;
    QUrl apiBase_;
    QueryParameters credentials_;
};

} // namespace tavelin

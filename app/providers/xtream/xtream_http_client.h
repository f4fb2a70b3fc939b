#pragma once

#include "app/content/decoding/json_decoder.h"
#include "app/core/app_logger.h"
#include "app/core/errors.h"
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
#include <optional>

namespace tavelin {

using QueryParameters = QList<QPair<QString, QString>>;

// A panel's reply body: the bytes as UTF-8 (JSON is read straight from them,
// never copied into UTF-16) and how many arrived. Malformed bytes are written
// as U+FFFD: one bad byte in a title must not cost the whole catalogue.
struct FetchedText {
    QByteArray body;
    qint64 byteCount = 0;
    // Where the first malformed byte was, when there was one.
    std::optional<qsizetype> invalidUtf8Offset;
};

// A decoded panel reply, or why the reply is not JSON.
template <class T>
struct PanelReply {
    std::optional<T> value;
    QString failure;
};

// The reply without a leading UTF-8 byte order mark.
QByteArrayView withoutByteOrderMark(const QByteArray& body);
// The JSON text with every escape of a lone surrogate (a high half without
// its low half, or a low half alone) written as the escape of U+FFFD; none
// when it holds no such escape.
std::optional<QByteArray> withLoneSurrogatesReplaced(QByteArrayView json);
// "FormatException: …" when the decode found no JSON at all.
std::optional<QString> notJsonFailure(const QList<JsonDiagnostic>& diagnostics);

// Decodes the JSON text of a reply, with the decoder's remarks.
template <class T>
using ReplyDecoder = std::function<JsonDecodeResult<T>(QByteArrayView)>;

// Decodes a panel reply with `decode`. A reply that is not JSON (cut off, an
// error page, JSON with a page after it) fails: read as an empty list it
// would pass for a panel without content. A byte order mark is skipped and a
// lone surrogate escape reads as U+FFFD, keeping the rows.
template <class T>
PanelReply<T> decodePanelReply(const ReplyDecoder<T>& decode, const QByteArray& body)
{
    const QByteArrayView payload = withoutByteOrderMark(body);
    JsonDecodeResult<T> decoded = decode(payload);
    std::optional<QString> failure = notJsonFailure(decoded.diagnostics());
    if (failure) {
        if (const std::optional<QByteArray> repaired = withLoneSurrogatesReplaced(payload)) {
            decoded = decode(*repaired);
            failure = notJsonFailure(decoded.diagnostics());
        }
    }
    if (failure) return {std::nullopt, *failure};
    return {decoded.takeValue(), QString()};
}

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
    // `logger` hears of replies whose malformed bytes were replaced.
    XtreamHttpClient(QUrl apiBase, QueryParameters credentials, std::shared_ptr<Scheduler> scheduler,
        std::shared_ptr<AppLogger> logger = nullptr);

    // The API address itself: the account-info call.
    QUrl apiUri() const;
    // The API address with "action" and the extra parameters after the
    // credentials; a later key replaces an earlier one.
    QUrl buildActionUri(const QString& action, const QueryParameters& extra = {}) const;

    // GET with no headers of its own; `limit` is the caller's limit for the
    // whole call, after which the reply is aborted. Only status 200 passes
    // (RequestException otherwise); malformed UTF-8 is replaced and logged
    // once with the offset of the first bad byte.
    QCoro::Task<FetchedText> fetchText(QUrl uri, Milliseconds limit);

    // fetchText, then the reader over the decoded JSON; the decoder's
    // remarks are dropped. A reply that is not JSON raises AppError
    // "FormatException: …" (see decodePanelReply).
    template <class T>
    QCoro::Task<T> getDecoded(QUrl uri, std::function<T(const json::value&, JsonDecodeContext&)> reader, Milliseconds limit)
    {
        ReplyDecoder<T> decode = [reader = std::move(reader)](QByteArrayView payload) { return decodeWithDiagnostics(reader, payload); };
        return getDecodedReply<T>(std::move(uri), std::move(decode), limit);
    }

    // The same with a decoder of the JSON text itself.
    template <class T>
    QCoro::Task<T> getDecodedReply(QUrl uri, ReplyDecoder<T> decode, Milliseconds limit)
    {
        FetchedText fetched = co_await fetchText(std::move(uri), limit);
        const qint64 size = fetched.byteCount;
        // Named, not a temporary: g++ 12 destroys temporaries of a co_await
        // expression twice, and this one owns the body.
        std::function<PanelReply<T>()> job = [body = std::move(fetched.body), decode = std::move(decode)]() {
            return decodePanelReply<T>(decode, body);
        };
        QCoro::Task<PanelReply<T>> decoding = decodeOnBackgroundIfLarge<PanelReply<T>>(size, std::move(job));
        PanelReply<T> reply = co_await decoding;
        if (!reply.value) throw AppError(reply.failure);
        co_return std::move(*reply.value);
    }

private:
    QUrl withQuery(const QueryParameters& parameters) const;

    HttpClient http_;
    QUrl apiBase_;
    QueryParameters credentials_;
    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin

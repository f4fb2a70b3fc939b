/*
 * Turns calls to one panel account into UTF-8 bodies ready for the JSON decoder. An address starts
 * from the credentials, takes on an action and its parameters, and goes to fetchText, which lets
 * only status 200 through. The header's templates carry the body on: for a large one they ask here
 * whether background workers run, then they skip a byte order mark and decode. Only when that
 * finds no JSON do they have lone surrogate escapes repaired and decode a second time. The answer
 * about workers is shared by the whole process.
 */
#include "app/providers/xtream/xtream_http_client.h"

#include "app/core/shared_load.h"
#include "app/core/uri.h"
#include "app/core/utf8.h"
#include "app/providers/xtream/redact_url.h"
#include "app/providers/xtream/request_exception.h"

#include <QStringList>
#include <QThreadPool>

namespace tavelin {
namespace {

bool isUnsupportedError(const QString& text)
{
    const QString lower = text.toLower();
    return lower.contains(u"not supported") || lower.contains(u"unsupported") || lower.contains(u"disabled");
}

// Finds out whether workers run by running a trivial job. An exception whose text matches
// isUnsupportedError counts as a plain no; others go on to the caller.
QCoro::Task<bool> probeBackgroundWorker()
{
    // A pool without threads would never run the job: no workers here.
    if (QThreadPool::globalInstance()->maxThreadCount() < 1) co_return false;
    try {
        QFuture<bool> trivial = QtConcurrent::run([] { return true; });
        const bool ran = co_await trivial;
        co_return ran;
    } catch (const std::exception& error) {
        if (isUnsupportedError(describeException(error))) co_return false;
        throw;
    }
}

} // namespace

QCoro::Task<bool> backgroundWorkerAvailable()
{
    static std::optional<bool> answer;
    static SharedLoad<bool> probe;
    if (answer) co_return *answer;
    const bool available = co_await probe.run(probeBackgroundWorker);
    // Reached only when the probe did not throw, so a failed probe leaves the answer empty and a
    // later call goes to the probe again.
    answer = available;
    co_return available;
}

// The view points into the body and owns nothing, so the body must outlive it.
QByteArrayView withoutByteOrderMark(const QByteArray& body)
{
    const QByteArrayView view(body);
    return view.startsWith("\xEF\xBB\xBF") ? view.sliced(3) : view;
}

std::optional<QByteArray> withLoneSurrogatesReplaced(QByteArrayView json)
{
    const auto hexAt = [&json](qsizetype at) -> std::optional<char16_t> {
        if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return std::nullopt;
        bool ok = false;
        const uint value = json.sliced(at + 2, 4).toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        return static_cast<char16_t>(value);
    };
    std::optional<QByteArray> repaired;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\') continue;
        const std::optional<char16_t> unit = hexAt(i);
        if (!unit) {
            ++i; // an escape of one character ("\\", "\"", "\n" …)
            continue;
        }
        bool lone = false;
        if (QChar::isHighSurrogate(*unit)) {
            const std::optional<char16_t> next = hexAt(i + 6);
            if (next && QChar::isLowSurrogate(*next)) {
                // Eleven here and one from the loop step past both escapes of six bytes.
                i += 11; // the pair stays as it is
                continue;
            }
            lone = true;
        } else {
            lone = QChar::isLowSurrogate(*unit);
        }
        if (lone) {
            // The text is copied at the first hit only. The replacement is six bytes long too, so
            // i marks the same place in both texts.
            if (!repaired) repaired = json.toByteArray();
            repaired->replace(i, 6, "\\uFFFD");
        }
        i += 5;
    }
    return repaired;
}

std::optional<QString> notJsonFailure(const QList<JsonDiagnostic>& diagnostics)
{
    for (const JsonDiagnostic& diagnostic : diagnostics) {
        if (diagnostic.code() == u"invalid_json") return QStringLiteral("FormatException: ") + diagnostic.message();
    }
    return std::nullopt;
}

XtreamHttpClient::XtreamHttpClient(QUrl apiBase, QueryParameters credentials, std::shared_ptr<Scheduler> scheduler,
    std::shared_ptr<AppLogger> logger)
    : http_(std::move(scheduler)), apiBase_(std::move(apiBase)), credentials_(std::move(credentials)), logger_(std::move(logger))
{
}

QUrl XtreamHttpClient::withQuery(const QueryParameters& parameters) const
{
    QStringList pairs;
    for (const auto& [key, value] : parameters) {
        // Key and value are encoded before the join, so the separators added here stay distinct
        // from the data. An empty value leaves the key without an equals sign.
        pairs << (value.isEmpty() ? encodeQueryComponent(key) : encodeQueryComponent(key) + u'=' + encodeQueryComponent(value));
    }
    QUrl url = apiBase_;
    url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    return url;
}

QUrl XtreamHttpClient::apiUri() const { return withQuery(credentials_); }

QUrl XtreamHttpClient::buildActionUri(const QString& action, const QueryParameters& extra) const
{
    QueryParameters parameters = credentials_;
    // A repeated key takes the new value but keeps its first position, so an extra parameter can
    // override the action or a credential.
    const auto set = [&parameters](const QString& key, const QString& value) {
        for (auto& entry : parameters) {
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        }
        parameters.append({key, value});
    };
    set(QStringLiteral("action"), action);
    for (const auto& [key, value] : extra) set(key, value);
    return withQuery(parameters);
}

QCoro::Task<FetchedText> XtreamHttpClient::fetchText(QUrl uri, Milliseconds limit)
{
    HttpRequest request;
    request.url = uri;
    request.timeout = limit;
    request.maxBytes = kXtreamReplyCap;
    HttpResponse response = co_await http_.send(std::move(request));
    if (response.status != 200) {
        // The address carries the credentials in its query, so it goes through redactUrl before it
        // enters a message.
        throw RequestException(QStringLiteral("Request to ") + redactUrl(uri) + QStringLiteral(" failed with status code ")
            + QString::number(response.status) + u'.');
    }
    FetchedText fetched;
    // Counted before any replacement, which can change the length, as U+FFFD takes three bytes.
    // This count decides whether the decode goes to a worker.
    fetched.byteCount = response.body.size();
    const qsizetype invalid = findInvalidUtf8(response.body);
    if (invalid < 0) {
        fetched.body = std::move(response.body);
        co_return fetched;
    }
    fetched.invalidUtf8Offset = invalid;
    fetched.body = replaceInvalidUtf8(response.body);
    if (logger_) {
        logger_->logError(QStringLiteral("[XTREAM] Reply to ") + redactUrl(uri) + QStringLiteral(" holds malformed UTF-8 (first at byte ") +
                QString::number(invalid) + QStringLiteral("); those bytes read as U+FFFD"),
            QStringLiteral("XtreamHttpClient"));
    }
    co_return fetched;
}

} // namespace tavelin

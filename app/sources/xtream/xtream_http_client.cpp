/*
 * Builds a panel's request addresses from a base and stored credentials, fetches replies as
 * checked UTF-8 bytes, and finds out whether thread-pool jobs can run. Both address builders end
 * in withQuery, which replaces any query the base had. The worker answer belongs to the process,
 * not to a client.
 */
#include "app/sources/xtream/xtream_http_client.h"

#include "app/core/shared_load.h"
#include "app/core/uri.h"
#include "app/sources/xtream/redact_url.h"
#include "app/sources/xtream/request_exception.h"

#include <QStringList>
#include <QThreadPool>

namespace tavelin {
namespace {

bool isUnsupportedError(const QString& text)
{
    const QString lower = text.toLower();
    return lower.contains(u"not supported") || lower.contains(u"unsupported") || lower.contains(u"disabled");
}

QCoro::Task<bool> probeBackgroundWorker()
{
    // A pool without threads would never run the job: no workers here.
    if (QThreadPool::globalInstance()->maxThreadCount() < 1) co_return false;
    try {
        QFuture<bool> trivial = QtConcurrent::run([] { return true; });
        const bool ran = co_await trivial;
        co_return ran;
    } catch (const std::exception& error) {
        // Only a failure worded as unsupported or disabled counts as "no"; others are raised, so
        // that they are not remembered as an answer.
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
    // Reached only when the probe did not raise; after a failure the answer stays empty and a
    // later call asks again.
    answer = available;
    co_return available;
}

XtreamHttpClient::XtreamHttpClient(QUrl apiBase, QueryParameters credentials, std::shared_ptr<Scheduler> scheduler)
    : http_(std::move(scheduler)), apiBase_(std::move(apiBase)), credentials_(std::move(credentials))
{
}

QUrl XtreamHttpClient::withQuery(const QueryParameters& parameters) const
{
    QStringList pairs;
    for (const auto& [key, value] : parameters) {
        // Each part is encoded before joining, so that "&" or "=" inside a password cannot split
        // the query. An empty value leaves the key alone: (a, 1), (b, "") gives "a=1&b".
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
    // Replaces in place, keeping the key's position, or appends. It works on a copy, so
    // credentials_ stays unchanged.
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
        // The query can carry the credentials, so the address is redacted before it enters the
        // error text.
        throw RequestException(QStringLiteral("Request to ") + redactUrl(uri) + QStringLiteral(" failed with status code ")
            + QString::number(response.status) + u'.');
    }
    requireUtf8Body(response.body);
    // Taken before the move below, after which the body no longer tells its size.
    const qint64 size = response.body.size();
    co_return FetchedText{std::move(response.body), size};
}

} // namespace tavelin

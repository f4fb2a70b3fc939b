/*
 * Turns a BackendRequest into an HTTP request with the service's address, key and bearer token,
 * and offers helpers for queries and replies. It neither judges the status nor retries; both are
 * left to the caller.
 */
#include "platform/backend/backend_transport.h"

#include "app/core/json.h"
#include "platform/backend/backend_errors.h"

namespace tavelin {

BackendTransport::BackendTransport(BackendConfig config, std::shared_ptr<Scheduler> scheduler)
    : config_(std::move(config)), http_(std::move(scheduler))
{
}

QUrl BackendTransport::urlFor(const QString& path, const QByteArray& encodedQuery) const
{
    // The path is encoded here with its slashes kept, but the query is appended as given: encoding
    // it twice would turn "%20" into "%2520".
    QByteArray text = config_.baseUrl.toUtf8() + QUrl::toPercentEncoding(path, "/");
    if (!encodedQuery.isEmpty()) text += '?' + encodedQuery;
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QCoro::Task<HttpResponse> BackendTransport::send(BackendRequest request, QString bearer)
{
    HttpRequest http;
    http.url = urlFor(request.path, request.encodedQuery);
    http.method = request.method;
    http.headers.emplaceBack("apikey", config_.publicKey.toUtf8());
    http.headers.emplaceBack("Authorization", "Bearer " + bearer.toUtf8());
    if (!request.body.isEmpty()) http.headers.emplaceBack("Content-Type", "application/json");
    http.headers.append(request.headers);
    http.body = std::move(request.body);
    http.timeout = request.timeout.value_or(kDefaultTimeout);
    http.maxBytes = kMaxReplyBytes;
    try {
        co_return co_await http_.send(std::move(http));
    } catch (const HttpError& error) {
        // Only the time-out changes its type; other transport failures pass on as HttpError.
        if (error.kind() == HttpErrorKind::timedOut) throw BackendTimeoutError(error.text());
        throw;
    }
}

QString jsonTextMember(const json::object& object, std::string_view key)
{
    const auto* value = object.if_contains(key);
    return value && value->is_string() ? fromJsonString(value->get_string()) : QString();
}

// "&" and "=" are still encoded, so "eq.a&b" becomes "eq.a%26b" and cannot start another
// parameter.
QByteArray encodeQueryValue(const QString& value) { return QUrl::toPercentEncoding(value, "(),.*:"); }

std::optional<json::object> errorBodyObject(const HttpResponse& response)
{
    try {
        json::value value = parseJson(response.body);
        if (value.is_object()) return std::move(value.get_object());
    } catch (const AppError&) {
        // Not JSON: the caller falls back to the status alone.
    }
    return std::nullopt;
}

} // namespace tavelin

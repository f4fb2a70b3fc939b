#pragma once

#include "app/core/http_client.h"
#include "app/core/json.h"
#include "platform/backend/backend_config.h"

#include <QCoroTask>

#include <optional>

namespace tavelin {

// One request to the Tavelin service, relative to its base address.
struct BackendRequest {
    QByteArray method = "GET";
    QString path;            // "/rest/v1/favorites"
    QByteArray encodedQuery; // "select=*&user_id=eq.42", already percent-encoded
    HttpHeaders headers;
    QByteArray body;
    std::optional<Milliseconds> timeout;
};

// Sends requests to the service with its public key and a bearer token.
// Transport failures raise HttpError, a request past its time limit
// BackendTimeoutError; every HTTP status is the caller's to read.
class BackendTransport {
public:
    static constexpr Milliseconds kDefaultTimeout{20000};
    static constexpr qint64 kMaxReplyBytes = 16LL * 1024 * 1024;

    BackendTransport(BackendConfig config, std::shared_ptr<Scheduler> scheduler);

    const BackendConfig& config() const { return config_; }
    QUrl urlFor(const QString& path, const QByteArray& encodedQuery = {}) const;
    QCoro::Task<HttpResponse> send(BackendRequest request, QString bearer);

private:
    BackendConfig config_;
    HttpClient http_;
};

// A query value percent-encoded for a filter ("eq.a b" → "eq.a%20b"); the
// punctuation of the filter syntax stays readable.
QByteArray encodeQueryValue(const QString& value);

// A text member of a reply, or an empty text when it is missing or not text.
QString jsonTextMember(const json::object& object, std::string_view key);

// The body of an error reply as a JSON object, or none when it is not one.
std::optional<json::object> errorBodyObject(const HttpResponse& response);

} // namespace tavelin

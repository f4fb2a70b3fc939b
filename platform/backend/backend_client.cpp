#include "platform/backend/backend_client.h"

#include "app/core/app_logger.h"

namespace tavelin {
namespace {

QString shortBodyText(const HttpResponse& response)
{
    return QString::fromUtf8(response.body.left(200)).trimmed();
}

} // namespace

BackendClient::BackendClient(BackendConfig config, std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock,
    std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), transport_(std::make_shared<BackendTransport>(config, scheduler)),
      auth_(std::make_unique<BackendAuth>(transport_, std::move(store), std::move(clock), scheduler)),
      realtime_(std::make_unique<RealtimeClient>(config, scheduler, [this] { return realtimeToken(); }))
{
    connect(auth_.get(), &BackendAuth::authStateChanged, this, [this](AuthChangeEvent event) {
        if (event != AuthChangeEvent::initialSession) realtime_->updateAccessToken();
    });
}

BackendClient::~BackendClient() = default;

QCoro::Task<QString> BackendClient::realtimeToken()
{
    try {
        co_return co_await auth_->bearerForRequest();
    } catch (const std::exception& error) {
        // The join goes ahead with what there is; the service decides.
        AppLogger().logError(QStringLiteral("Realtime token could not be refreshed: ") + describeException(error),
            QStringLiteral("BackendClient"));
    }
    const auto session = auth_->currentSession();
    const QString token = session ? session->accessToken : transport_->config().publicKey;
    co_return token;
}

json::value readRestReply(const HttpResponse& response)
{
    if (response.status < 200 || response.status >= 300) {
        const auto body = errorBodyObject(response);
        QString message = body ? jsonTextMember(*body, "message") : QString();
        if (message.isEmpty()) message = shortBodyText(response);
        if (message.isEmpty()) message = QStringLiteral("Request failed with status ") + QString::number(response.status);
        throw PostgrestError(response.status, body ? jsonTextMember(*body, "code") : QString(), message,
            body ? jsonTextMember(*body, "details") : QString(), body ? jsonTextMember(*body, "hint") : QString());
    }
    if (response.body.trimmed().isEmpty()) return json::value();
    return parseJson(response.body);
}

QCoro::Task<json::value> BackendClient::restCall(BackendRequest request)
{
    const QString bearer = co_await auth_->bearerForRequest();
    HttpResponse response;
    try {
        response = co_await transport_->send(std::move(request), bearer);
    } catch (const HttpError& error) {
        throw BackendNetworkError(error.text());
    }
    co_return readRestReply(response);
}

QCoro::Task<json::value> BackendClient::rpc(QString name, json::object params, std::optional<Milliseconds> timeout)
{
    BackendRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/rest/v1/rpc/") + name;
    request.body = serializeJson(params);
    request.headers.emplaceBack("Accept", "application/json");
    request.timeout = timeout;
    co_return co_await restCall(std::move(request));
}

QCoro::Task<json::value> BackendClient::invokeFunction(QString name, json::value body, std::optional<Milliseconds> timeout)
{
    BackendRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/functions/v1/") + name;
    request.body = serializeJson(body);
    request.timeout = timeout;
    HttpResponse response;
    try {
        const QString bearer = co_await auth_->bearerForRequest();
        response = co_await transport_->send(std::move(request), bearer);
    } catch (const HttpError& error) {
        throw FunctionError(0, error.text());
    } catch (const BackendTimeoutError& error) {
        throw FunctionError(0, error.text());
    } catch (const AuthRetryableFetchError& error) {
        throw FunctionError(0, error.text());
    }
    if (response.status < 200 || response.status >= 300) {
        const auto object = errorBodyObject(response);
        QString message = object ? jsonTextMember(*object, "error") : QString();
        if (message.isEmpty() && object) message = jsonTextMember(*object, "message");
        if (message.isEmpty()) message = shortBodyText(response);
        throw FunctionError(response.status, message);
    }
    if (response.header("Content-Type").contains("json")) {
        if (response.body.trimmed().isEmpty()) co_return json::value();
        try {
            co_return parseJson(response.body);
        } catch (const AppError& error) {
            throw FunctionError(response.status, QStringLiteral("Malformed JSON reply: ") + error.text());
        }
    }
    try {
        co_return json::value(toJsonString(decodeUtf8Body(response.body)));
    } catch (const AppError& error) {
        throw FunctionError(response.status, error.text());
    }
}

std::unique_ptr<RowStream> BackendClient::streamRows(const QString& table, const QStringList& primaryKey, std::optional<RowFilter> filter)
{
    return std::make_unique<RowStream>(*this, table, primaryKey, std::move(filter));
}

} // namespace tavelin

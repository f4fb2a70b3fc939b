#include "platform/backend/backend_client.h"

#include "app/core/app_logger.h"

namespace tavelin {
namespace {

// A text reply in the charset its type declares: Latin-1 under any of its
// names, otherwise strict UTF-8 (which is also what an undeclared charset gets).
QString decodeTextReply(const HttpResponse& response)
{
    const QByteArray type = response.header("Content-Type").toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = type.mid(at + 8);
        const qsizetype end = charset.indexOf(';');
        if (end >= 0) charset.truncate(end);
        charset = charset.trimmed();
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2) charset = charset.mid(1, charset.size() - 2);
        if (charset == "iso-8859-1" || charset == "iso8859-1" || charset == "latin1" || charset == "latin-1" || charset == "l1") {
            return QString::fromLatin1(response.body);
        }
    }
    return decodeUtf8Body(response.body);
}

// What a reply that is not JSON is, in a few words: the status and its kind,
// for example "HTTP 200, text/html". The type is cut short, the body is never read.
QString replyKind(const HttpResponse& response)
{
    QString type = QString::fromLatin1(response.header("Content-Type")).section(u';', 0, 0).trimmed().left(60);
    if (type.isEmpty()) type = QStringLiteral("no content type");
    return QStringLiteral("HTTP ") + QString::number(response.status) + QStringLiteral(", ") + type;
}

// A reply that says the access token is no good any more: run out, or its
// session gone on the service. A refresh (and one more try) may mend it.
bool rejectsTheToken(const HttpResponse& response)
{
    if (response.status != 401 && response.status != 403) return false;
    const auto body = errorBodyObject(response);
    if (!body) return false;
    for (const char* key : {"code", "error_code"}) {
        const QString code = jsonTextMember(*body, key);
        if (code == u"session_not_found" || code == u"PGRST301" || code == u"PGRST303" || code == u"bad_jwt") return true;
    }
    for (const char* key : {"message", "msg"}) {
        const QString message = jsonTextMember(*body, key);
        if (message.contains(QStringLiteral("JWT expired"), Qt::CaseInsensitive) || message.contains(QStringLiteral("Invalid JWT"), Qt::CaseInsensitive)
            || message.contains(QStringLiteral("session_not_found"))) {
            return true;
        }
    }
    return false;
}

} // namespace

BackendClient::BackendClient(BackendConfig config, std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock,
    std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler), transport_(std::make_shared<BackendTransport>(config, scheduler)),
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
        // Not the service's own error (a proxy's or a portal's page): the
        // status says enough, and the page itself stays out of every text.
        if (message.isEmpty()) message = httpStatusSummary(response.status);
        throw PostgrestError(response.status, body ? jsonTextMember(*body, "code") : QString(), message,
            body ? jsonTextMember(*body, "details") : QString(), body ? jsonTextMember(*body, "hint") : QString());
    }
    if (response.body.trimmed().isEmpty()) return json::value();
    try {
        return parseJson(response.body);
    } catch (const AppError&) {
        throw BackendReplyError(QStringLiteral("Unexpected reply (") + replyKind(response) + QStringLiteral("): not JSON"));
    }
}

QCoro::Task<HttpResponse> BackendClient::sendAuthorized(BackendRequest request)
{
    const QString bearer = co_await auth_->bearerForRequest();
    HttpResponse response = co_await transport_->send(request, bearer);
    // A token the service no longer takes (run out early by its clock, or its
    // session gone) gets one refresh and one more try. A refresh that fails
    // leaves the first answer standing; a rejected one has signed out.
    const auto session = auth_->currentSession();
    if (!rejectsTheToken(response) || !session || session->accessToken != bearer || session->refreshToken.isEmpty()) co_return response;
    try {
        co_await auth_->refreshSession();
    } catch (const std::exception& error) {
        AppLogger().logError(QStringLiteral("Refreshing a refused token failed: ") + describeException(error), QStringLiteral("BackendClient"));
        co_return response;
    }
    const auto refreshed = auth_->currentSession();
    if (!refreshed || refreshed->accessToken == bearer) co_return response;
    co_return co_await transport_->send(std::move(request), refreshed->accessToken);
}

QCoro::Task<json::value> BackendClient::restCall(BackendRequest request)
{
    HttpResponse response;
    try {
        response = co_await sendAuthorized(std::move(request));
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
        response = co_await sendAuthorized(std::move(request));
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
        if (message.isEmpty()) message = httpStatusSummary(response.status);
        throw FunctionError(response.status, message);
    }
    if (response.header("Content-Type").contains("json")) {
        if (response.body.trimmed().isEmpty()) co_return json::value();
        try {
            co_return parseJson(response.body);
        } catch (const AppError&) {
            throw FunctionError(response.status, QStringLiteral("Unexpected reply (") + replyKind(response) + QStringLiteral("): not JSON"));
        }
    }
    try {
        co_return json::value(toJsonString(decodeTextReply(response)));
    } catch (const AppError& error) {
        throw FunctionError(response.status, error.text());
    }
}

std::unique_ptr<RowStream> BackendClient::streamRows(const QString& table, const QStringList& primaryKey, std::optional<RowFilter> filter)
{
    return std::make_unique<RowStream>(*this, table, primaryKey, std::move(filter));
}

} // namespace tavelin

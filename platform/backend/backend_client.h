#pragma once

#include "app/core/clock.h"
#include "app/core/secure_key_value_store.h"
#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_config.h"
#include "platform/backend/backend_errors.h"
#include "platform/backend/backend_session.h"
#include "platform/backend/backend_transport.h"
#include "platform/backend/realtime_client.h"
#include "platform/backend/row_stream.h"
#include "platform/backend/table_query.h"

#include <QObject>

#include <memory>
#include <optional>

namespace tavelin {

// The client of the Tavelin service: the session (auth()), tables (from()),
// remote procedures (rpc()), edge functions (invokeFunction()) and realtime
// row feeds (streamRows()). Every request carries the public key and the
// access token of the session, refreshed first when less than 30 s are left;
// a request the service refuses for a run-out or unknown token is sent once
// more after a refresh. Request bodies are never logged. Error texts give the
// service's own message, or the status and its reason, never a page body.
class BackendClient : public QObject {
    Q_OBJECT
public:
    BackendClient(BackendConfig config, std::shared_ptr<SecureKeyValueStore> store,
        std::shared_ptr<Clock> clock = systemClock(), std::shared_ptr<Scheduler> scheduler = systemScheduler(),
        QObject* parent = nullptr);
    ~BackendClient() override;

    const BackendConfig& config() const { return transport_->config(); }
    BackendAuth& auth() { return *auth_; }
    const BackendAuth& auth() const { return *auth_; }
    RealtimeClient& realtime() { return *realtime_; }

    // The user of the current session, read locally without a request.
    std::optional<BackendUser> currentUser() const { return auth_->currentUser(); }

    TableQuery from(const QString& table) { return TableQuery(*this, table); }

    // POST /rest/v1/rpc/<name> with named parameters; the reply's JSON (null
    // when empty). Errors as for tables.
    QCoro::Task<json::value> rpc(QString name, json::object params = {}, std::optional<Milliseconds> timeout = std::nullopt);

    // POST /functions/v1/<name> with a JSON body. A JSON reply is parsed; any
    // other reply becomes a JSON string of its text (read as Latin-1 when its
    // type says so, else as strict UTF-8). Every failure is a
    // FunctionError carrying the HTTP status, 0 when there was no reply.
    QCoro::Task<json::value> invokeFunction(QString name, json::value body, std::optional<Milliseconds> timeout = std::nullopt);

    // The full row list of a table (or of one filter), delivered on every change.
    std::unique_ptr<RowStream> streamRows(const QString& table, const QStringList& primaryKey,
        std::optional<RowFilter> filter = std::nullopt);

    // A table or procedure request with the session's bearer; the reply read
    // as the table interface answers it.
    QCoro::Task<json::value> restCall(BackendRequest request);

    // The timers of the client, for those that retry (the feeds).
    const std::shared_ptr<Scheduler>& scheduler() const { return scheduler_; }

private:
    QCoro::Task<QString> realtimeToken();
    // Sends with the session's bearer; a reply refusing the token as run out
    // or unknown gets one refresh of the session and one more try.
    QCoro::Task<HttpResponse> sendAuthorized(BackendRequest request);

    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<BackendTransport> transport_;
    std::unique_ptr<BackendAuth> auth_;
    std::unique_ptr<RealtimeClient> realtime_;
};

// Reads a reply of the table interface: the JSON of a success (null when
// empty); PostgrestError from an error reply; BackendReplyError for a
// success that is not JSON.
json::value readRestReply(const HttpResponse& response);

} // namespace tavelin

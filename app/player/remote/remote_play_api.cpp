/*
 * Turns remote play operations into remote procedure calls and filtered row streams of the backend
 * client. Each public operation checks the session first, and those that act for this device then
 * look up its id. Sending, claiming and acknowledging share call(), which insists on an object as
 * reply, while listing goes to the client directly because it expects an array. The watch
 * operations hand the opened stream over to the caller.
 */
#include "app/player/remote/remote_play_api.h"

#include "app/catalog/lists/user_list_sources.h"
#include "app/users/device/device_id_provider.h"
#include "platform/backend/backend_client.h"

namespace tavelin {

RemotePlayApi::RemotePlayApi(std::shared_ptr<BackendClient> client, std::shared_ptr<DeviceIdProvider> devices)
    : client_(std::move(client)), devices_(std::move(devices))
{
}

// Most callers drop the id and use this only for its exception; watchDeviceOnlineEvents() also
// filters by it.
QString RemotePlayApi::requireRemotePlaySession() const { return requireSignedInUserId(*client_); }

QCoro::Task<json::object> RemotePlayApi::call(QString procedure, json::object params)
{
    // Started apart from the co_await: g++ 12 may destroy temporaries of a
    // co_await expression twice.
    auto request = client_->rpc(procedure, std::move(params));
    json::value reply = co_await request;
    // A null or an array counts as an error here, so callers of call() can read fields without
    // checking the reply's type.
    if (!reply.is_object()) throw AppError(QStringLiteral("The reply of ") + procedure + QStringLiteral(" is not an object"));
    co_return std::move(reply.get_object());
}

QCoro::Task<json::array> RemotePlayApi::listTargets()
{
    requireRemotePlaySession();
    auto request = client_->rpc(QStringLiteral("list_playback_targets"));
    json::value reply = co_await request;
    if (!reply.is_array()) co_return json::array();
    co_return std::move(reply.get_array());
}

QCoro::Task<json::object> RemotePlayApi::send(QString targetDeviceId, json::object payload)
{
    // Comes before the device lookup, so a signed-out caller fails without a lookup or a request.
    requireRemotePlaySession();
    auto lookup = devices_->getDeviceId();
    const QString device = co_await lookup;
    json::object params;
    params["p_source_device_id"] = toJsonString(device);
    params["p_target_device_id"] = toJsonString(targetDeviceId);
    params["p_payload"] = std::move(payload);
    co_return co_await call(QStringLiteral("send_remote_play"), std::move(params));
}

QCoro::Task<json::object> RemotePlayApi::claim(std::optional<QString> commandId)
{
    requireRemotePlaySession();
    auto lookup = devices_->getDeviceId();
    const QString device = co_await lookup;
    json::object params;
    params["p_device_id"] = toJsonString(device);
    // Without a command id the parameter is left out altogether, not sent as null.
    if (commandId) params["p_id"] = toJsonString(*commandId);
    co_return co_await call(QStringLiteral("claim_remote_play"), std::move(params));
}

QCoro::Task<bool> RemotePlayApi::ack(QString commandId, bool started, std::optional<QString> reason)
{
    requireRemotePlaySession();
    auto lookup = devices_->getDeviceId();
    const QString device = co_await lookup;
    json::object params;
    params["p_device_id"] = toJsonString(device);
    params["p_id"] = toJsonString(commandId);
    params["p_status"] = started ? "started" : "failed";
    // A reason goes along only with a failure: started = true with the reason "disabled" sends the
    // status "started" and no p_reason.
    if (!started && reason) params["p_reason"] = toJsonString(*reason);
    const json::object reply = co_await call(QStringLiteral("ack_remote_play"), std::move(params));
    // A missing status, one that is not a string or any other text gives false without throwing; a
    // reply that is no object has already thrown in call(). The pointer refers into reply, which
    // must outlive it.
    const json::value* status = reply.if_contains("status");
    co_return status && status->is_string() && status->get_string() == "ok";
}

QCoro::Task<std::unique_ptr<RowStream>> RemotePlayApi::watchCommands()
{
    requireRemotePlaySession();
    auto lookup = devices_->getDeviceId();
    const QString device = co_await lookup;
    // Filters by the receiving device, so commands addressed to the user's other devices stay out
    // of the feed.
    co_return client_->streamRows(kCommandsTable, {QStringLiteral("id")}, RowFilter{QStringLiteral("target_device_id"), device});
}

QCoro::Task<std::unique_ptr<RowStream>> RemotePlayApi::watchCommand(QString commandId)
{
    requireRemotePlaySession();
    // Needs no device id, since the command's own id picks the row. That lets the sender follow a
    // command addressed to another device.
    co_return client_->streamRows(kCommandsTable, {QStringLiteral("id")}, RowFilter{QStringLiteral("id"), commandId});
}

QCoro::Task<std::unique_ptr<RowStream>> RemotePlayApi::watchDeviceOnlineEvents()
{
    // Filters by user instead of device, so the events of all the user's devices come through.
    const QString userId = requireRemotePlaySession();
    co_return client_->streamRows(kOnlineEventsTable, {QStringLiteral("id")}, RowFilter{QStringLiteral("user_id"), userId});
}

} // namespace tavelin

#pragma once

#include "app/core/json.h"
#include "platform/backend/row_stream.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

class BackendClient;
class DeviceIdProvider;

// Remote play on the Tavelin service: the four procedures and the realtime
// rows of the commands and of the user's devices coming online. This device
// is the installation's device id. Every operation first needs a signed-in
// session and throws NotSignedInError without one; errors of the client and
// replies that are not what the service sends throw too.
class RemotePlayApi {
public:
    static inline const QString kCommandsTable = QStringLiteral("remote_play_commands");
    static inline const QString kOnlineEventsTable = QStringLiteral("device_online_events");

    RemotePlayApi(std::shared_ptr<BackendClient> client, std::shared_ptr<DeviceIdProvider> devices);
    virtual ~RemotePlayApi() = default;

    // The rows of "list_playback_targets"; a reply that is no list is none.
    virtual QCoro::Task<json::array> listTargets();
    // "send_remote_play" from this device: {"status", "id"}.
    virtual QCoro::Task<json::object> send(QString targetDeviceId, json::object payload);
    // "claim_remote_play" for this device: {"status", "payload", "id", "age_ms"}.
    virtual QCoro::Task<json::object> claim(std::optional<QString> commandId);
    // "ack_remote_play": true when the service answered "ok".
    virtual QCoro::Task<bool> ack(QString commandId, bool started, std::optional<QString> reason);

    // Feeds of full row lists: the commands addressed to this device, one
    // command, and the signed-in user's online events.
    virtual QCoro::Task<std::unique_ptr<RowStream>> watchCommands();
    virtual QCoro::Task<std::unique_ptr<RowStream>> watchCommand(QString commandId);
    virtual QCoro::Task<std::unique_ptr<RowStream>> watchDeviceOnlineEvents();

private:
    // The signed-in user's id; throws NotSignedInError without a session.
    QString requireRemotePlaySession() const;
    QCoro::Task<json::object> call(QString procedure, json::object params);

    std::shared_ptr<BackendClient> client_;
    std::shared_ptr<DeviceIdProvider> devices_;
};

} // namespace tavelin

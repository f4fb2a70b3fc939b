#pragma once

#include "app/core/clock.h"
#include "app/core/json.h"
#include "app/core/scheduler.h"
#include "app/kit/config/remote_config_envelope.h"
#include "platform/backend/row_stream.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace tavelin {

class BackendClient;

// A read reply: the envelope and the object it was read from, kept as it
// came for the cache.
struct RuntimeConfigReply {
    RemoteConfigEnvelope envelope;
    json::object raw;
};

// Bare change signals of the tables behind the runtime configuration: one
// per delivery of either feed after its first (the rows as they stood at the
// join, which a fetch started with the watch covers, unless a change came
// with them or the feed failed before); a fresh read after a reconnect
// counts, as it may hold changes missed meanwhile. Destroying the watch
// leaves both feeds.
class ConfigTableWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ConfigTableWatch() override;

    void keep(std::unique_ptr<RowStream> feed);

Q_SIGNALS:
    void changed();
    void failed(const QString& error);

private:
    std::vector<std::unique_ptr<RowStream>> feeds_;
};

// The version text and build number sent with every request for the
// configuration.
struct BuildIdentity {
    QString version;
    std::optional<int> build;
};

// The runtime configuration on the Tavelin service: the remote procedure
// get_app_runtime_config and the realtime feeds of "app_config" (key column
// "key") and "app_releases" (key column "platform").
class RemoteConfigApi {
public:
    static constexpr Milliseconds kTimeout{6000};

    RemoteConfigApi(std::shared_ptr<BackendClient> client, std::function<BuildIdentity()> buildIdentity,
        std::shared_ptr<Clock> clock = systemClock(), Milliseconds timeout = kTimeout);
    virtual ~RemoteConfigApi() = default;

    // Raises RemoteConfigShapeError for a reply that is not an object,
    // RemoteConfigFieldError for a field of the wrong type, and the backend
    // client's errors for everything on the way.
    virtual QCoro::Task<RuntimeConfigReply> fetchRuntimeConfig();
    virtual std::unique_ptr<ConfigTableWatch> watchConfigTables();

private:
    std::shared_ptr<BackendClient> client_;
    std::function<BuildIdentity()> buildIdentity_;
    std::shared_ptr<Clock> clock_;
    Milliseconds timeout_;
};

} // namespace tavelin

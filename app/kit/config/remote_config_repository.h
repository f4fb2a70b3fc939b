#pragma once

#include "app/core/app_logger.h"
#include "app/core/result.h"
#include "app/kit/config/remote_config_api.h"
#include "app/kit/config/remote_config_cache.h"

#include <memory>
#include <optional>

namespace tavelin {

// The runtime configuration: fetched from the service, the last good reply
// kept in the secure store, and the change signals of its tables.
class RemoteConfigRepository {
public:
    static inline const QString kFetchFailure = QStringLiteral("Failed to load remote config");

    RemoteConfigRepository(std::shared_ptr<RemoteConfigApi> api, std::shared_ptr<AppLogger> logger, std::shared_ptr<RemoteConfigCache> cache,
        std::shared_ptr<Clock> clock = systemClock());
    virtual ~RemoteConfigRepository() = default;

    // A good reply is saved for the next start (without waiting; a failed
    // save only logs). Any error of the fetch or of reading the reply gives
    // the failure "Failed to load remote config", and the cause is logged.
    virtual QCoro::Task<Result<RemoteConfigEnvelope>> fetch();
    // The saved reply with the time of its save (now, when that time is
    // missing), or none when nothing readable is saved.
    virtual QCoro::Task<std::optional<RemoteConfigEnvelope>> readCached();
    virtual std::unique_ptr<ConfigTableWatch> watchChanges();

private:
    QCoro::Task<> save(json::object reply);

    std::shared_ptr<RemoteConfigApi> api_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<RemoteConfigCache> cache_;
    std::shared_ptr<Clock> clock_;
};

} // namespace tavelin

#pragma once

#include "app/core/clock.h"
#include "app/core/json.h"
#include "app/core/secure_key_value_store.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tavelin {

// The last good runtime configuration and the user's marks on it, in the
// secure store. Reads raise SecureStoreError when the store fails.
class RemoteConfigCache {
public:
    static inline const QString kEnvelopeKey = QStringLiteral("remote_config_cached_envelope");
    static inline const QString kFetchedAtKey = QStringLiteral("remote_config_cached_envelope_fetched_at");
    static inline const QString kSkippedBuildKey = QStringLiteral("remote_config_update_skipped_build");
    static inline const QString kSeenAnnouncementKey = QStringLiteral("remote_config_announcement_seen");

    explicit RemoteConfigCache(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock = systemClock());

    // The reply as JSON text, then the time of the save (UTC).
    QCoro::Task<> saveEnvelope(json::object reply);
    QCoro::Task<std::optional<QString>> readEnvelope();
    QCoro::Task<std::optional<Instant>> readFetchedAt();
    // None as well for a stored text that is not a decimal integer.
    QCoro::Task<std::optional<qint64>> readSkippedBuild();
    QCoro::Task<> writeSkippedBuild(qint64 build);
    QCoro::Task<std::optional<QString>> readSeenAnnouncement();
    QCoro::Task<> writeSeenAnnouncement(QString id);

private:
    std::shared_ptr<SecureKeyValueStore> store_;
    std::shared_ptr<Clock> clock_;
};

} // namespace tavelin

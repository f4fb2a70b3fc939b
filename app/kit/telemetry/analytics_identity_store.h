#pragma once

#include "app/core/shared_load.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

class SecureKeyValueStore;

// The anonymous analytics id of this installation: a random version-4 UUID,
// kept in the secure store and in memory once known. Crash reports carry it
// as their user id.
class AnalyticsIdentityStore {
public:
    static inline const QString kStorageKey = QStringLiteral("analytics_anon_id");

    explicit AnalyticsIdentityStore(std::shared_ptr<SecureKeyValueStore> store);

    // Two first calls that overlap share one read, so they cannot make two ids.
    QCoro::Task<QString> getOrCreate();

private:
    QCoro::Task<QString> load();

    std::shared_ptr<SecureKeyValueStore> store_;
    std::optional<QString> id_;
    SharedLoad<QString> loading_;
};

} // namespace tavelin

#pragma once

#include "app/core/secure_key_value_store.h"
#include "app/core/shared_load.h"

#include <memory>
#include <optional>

namespace tavelin {

// The stable id of this installation: a random version-4 UUID made once and
// kept in the secure store.
class DeviceIdProvider {
public:
    static inline const QString kKey = QStringLiteral("tavelin_device_id");

    explicit DeviceIdProvider(std::shared_ptr<SecureKeyValueStore> store);

    // Callers that ask together share one lookup; once it has succeeded its
    // id is given at once. A failed lookup is passed on and tried afresh next time.
    QCoro::Task<QString> getDeviceId();

private:
    QCoro::Task<QString> readOrCreate();

    std::shared_ptr<SecureKeyValueStore> store_;
    SharedLoad<QString> lookup_;
    std::optional<QString> known_;
};

} // namespace tavelin

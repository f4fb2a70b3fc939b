#pragma once

#include "app/core/clock.h"
#include "app/core/secure_key_value_store.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

namespace tavelin {

// Records that the service confirmed a user's session recently, so that a
// start within the next hours need not wait for the network. The value is
// the user id, "|" and the confirmation time in whole milliseconds since
// the epoch.
class VerifiedSessionMarker {
public:
    static inline const QString kKey = QStringLiteral("session_confirmed_at");
    static constexpr std::chrono::hours kMaxAge{12};

    VerifiedSessionMarker(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock = systemClock(),
        QString key = kKey, std::chrono::microseconds maxAge = kMaxAge);

    // True only for a marker of this user whose age is at least zero and
    // under the maximum; anything unreadable counts as no marker.
    QCoro::Task<bool> isValidFor(QString userId);
    // Both ignore every error: the marker only saves a network call.
    QCoro::Task<> write(QString userId);
    QCoro::Task<> clear();

private:
    std::shared_ptr<SecureKeyValueStore> store_;
    std::shared_ptr<Clock> clock_;
    QString key_;
    std::chrono::microseconds maxAge_;
};

} // namespace tavelin

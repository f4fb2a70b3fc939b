#pragma once

#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/secure_key_value_store.h"
#include "app/core/serial_queue.h"
#include "app/users/guest/guest_profile.h"

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// The guest profile in the secure store, as one JSON text. Every read and
// change is queued and runs alone, in order; a change works on a copy that
// replaces the kept profile only once it has been written, so a change that
// fails leaves memory and storage as they were.
class SecureGuestProfileStore {
public:
    static inline const QString kKey = QStringLiteral("tavelin_guest_profile_v1");
    // Where a stored profile that cannot be read is kept before the guest
    // starts over from an empty one.
    static inline const QString kUnreadableKey = QStringLiteral("tavelin_guest_profile_v1_unreadable");

    explicit SecureGuestProfileStore(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock = systemClock());

    template <class R>
    QCoro::Task<R> read(std::function<R(const GuestProfile&)> reader)
    {
        std::optional<R> result;
        std::function<QCoro::Task<>()> job = [this, &result, reader = std::move(reader)]() -> QCoro::Task<> {
            co_await ensureLoaded();
            result.emplace(reader(*kept_));
        };
        auto queued = queue_.run(std::move(job));
        co_await queued;
        co_return std::move(*result);
    }

    template <class R>
    QCoro::Task<R> update(std::function<R(GuestProfile&)> change)
    {
        std::optional<R> result;
        std::function<QCoro::Task<>()> job = [this, &result, change = std::move(change)]() -> QCoro::Task<> {
            co_await ensureLoaded();
            GuestProfile copy = GuestProfile::fromJson(kept_->toJson());
            R value = change(copy);
            co_await store_->write(kKey, fromJsonString(json::serialize(copy.toJson())));
            kept_ = std::move(copy);
            result.emplace(std::move(value));
        };
        auto queued = queue_.run(std::move(job));
        co_await queued;
        co_return std::move(*result);
    }

    // The session flag of the kept profile; false until one has been loaded.
    bool lastKnownActive() const { return kept_ && kept_->active; }

    // The store clock's now: the time of every entry the guest writes.
    Instant now() const { return clock_->now(); }
    // "guest_" + the clock's microseconds since the epoch + "_" + a counter of the run.
    QString newGuestEntryId();

private:
    // Loads the kept profile when there is none yet; a failure keeps
    // nothing, so the next piece of work tries again.
    QCoro::Task<> ensureLoaded();

    std::shared_ptr<SecureKeyValueStore> store_;
    std::shared_ptr<Clock> clock_;
    std::optional<GuestProfile> kept_;
    SerialQueue queue_;
    int entryCounter_ = 0;
};

} // namespace tavelin

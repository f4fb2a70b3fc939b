/*
 * Yields the installation's anonymous id: from memory once known, otherwise through load(), which
 * loading_ runs and which writes a new id only when the stored one is missing or empty.
 */
#include "app/kit/telemetry/analytics_identity_store.h"

#include "app/core/secure_key_value_store.h"

#include <QUuid>

namespace tavelin {

AnalyticsIdentityStore::AnalyticsIdentityStore(std::shared_ptr<SecureKeyValueStore> store) : store_(std::move(store)) {}

QCoro::Task<QString> AnalyticsIdentityStore::getOrCreate()
{
    if (id_) {
        const QString known = *id_;
        co_return known;
    }
    co_return co_await loading_.run([this] { return load(); });
}

QCoro::Task<QString> AnalyticsIdentityStore::load()
{
    const std::optional<QString> stored = co_await store_->read(kStorageKey);
    if (stored && !stored->isEmpty()) {
        id_ = *stored;
        const QString known = *stored;
        co_return known;
    }
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    co_await store_->write(kStorageKey, created);
    // Set only after the write has succeeded, so memory never holds an id the store refused.
    id_ = created;
    co_return created;
}

} // namespace tavelin

#include "app/users/device/device_id_provider.h"

#include <QUuid>

namespace tavelin {

DeviceIdProvider::DeviceIdProvider(std::shared_ptr<SecureKeyValueStore> store) : store_(std::move(store)) {}

QCoro::Task<QString> DeviceIdProvider::getDeviceId()
{
    if (known_) {
        // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return,
        // which would empty the kept id.
        const QString id = *known_;
        co_return id;
    }
    // Named: g++ 12 destroys a lambda temporary inside co_await twice.
    std::function<QCoro::Task<QString>()> lookup = [this] { return readOrCreate(); };
    const QString id = co_await lookup_.run(std::move(lookup));
    known_ = id;
    co_return id;
}

QCoro::Task<QString> DeviceIdProvider::readOrCreate()
{
    const std::optional<QString> stored = co_await store_->read(kKey);
    if (stored && !stored->isEmpty()) co_return *stored;
    // QUuid draws version-4 ids from the system's secure random source.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await store_->write(kKey, id);
    co_return id;
}

} // namespace tavelin

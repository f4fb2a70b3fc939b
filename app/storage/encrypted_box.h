#pragma once

#include "app/core/app_logger.h"
#include "app/core/service_locator.h"
#include "app/storage/box_names.h"
#include "app/storage/secure_box_manager.h"
#include "app/storage/stored_record.h"

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// A typed accessor of one encrypted box per owner key (for example the
// provider accounts of one user). Boxes that are open stay in the manager's
// table; a box found closed there (deleted, or closed by a key reset) is
// opened afresh.
template <class T>
class EncryptedBox {
public:
    EncryptedBox(AppLogger logger, QString prefix, std::shared_ptr<SecureBoxManager> manager = SecureBoxManager::shared(),
        ServiceLocator* locator = &ServiceLocator::instance())
        : logger_(logger), prefix_(std::move(prefix)), manager_(std::move(manager)), locator_(locator) {}

    QString boxName(const QString& ownerKey) const { return boxNameFor(prefix_, ownerKey); }

    // Raises SecureStorageException when the key cannot be had, BoxError when
    // the box file cannot be reached.
    QCoro::Task<std::shared_ptr<Box>> open(QString ownerKey)
    {
        const QString name = boxName(ownerKey);
        auto& table = manager_->openBoxTable();
        if (const auto it = table.constFind(name); it != table.constEnd()) {
            if ((*it)->isOpen()) co_return *it;
            table.erase(it);
        }
        auto opened = co_await manager_->openEncryptedBox(name, logger_);
        if (!opened.isSuccess()) throw SecureStorageException(*opened.failure());
        manager_->openBoxTable().insert(name, *opened.value());
        co_return *opened.value();
    }

    QCoro::Task<> put(QString ownerKey, QString entryKey, T value)
    {
        const auto box = co_await open(ownerKey);
        auto writing = box->put(entryKey, toStoredValue(value));
        co_await std::move(writing);
    }

    // Every value in the box's order. A value that cannot be rebuilt raises.
    QCoro::Task<std::vector<T>> readAll(QString ownerKey)
    {
        const auto box = co_await open(ownerKey);
        std::vector<T> out;
        for (const BoxValue& value : box->values()) out.push_back(fromStoredValue<T>(value, *locator_));
        co_return out;
    }

    QCoro::Task<std::optional<T>> get(QString ownerKey, QString entryKey)
    {
        const auto box = co_await open(ownerKey);
        const std::optional<BoxValue> value = box->get(entryKey);
        if (!value) co_return std::nullopt;
        co_return fromStoredValue<T>(*value, *locator_);
    }

    QCoro::Task<> deleteEntry(QString ownerKey, QString entryKey)
    {
        const auto box = co_await open(ownerKey);
        auto removing = box->remove(entryKey);
        co_await std::move(removing);
    }

    // Deletes this owner's box file; the key stays.
    QCoro::Task<> deleteBox(QString ownerKey)
    {
        const QString name = boxName(ownerKey);
        manager_->openBoxTable().remove(name);
        co_await manager_->deleteBoxFromDisk(name, logger_);
    }

    // Deletes this owner's box and the key itself, so that every other box
    // sealed under it is set aside and recreated empty at its next opening.
    QCoro::Task<> destroy(QString ownerKey)
    {
        QStringList names{boxName(ownerKey)};
        co_await manager_->resetAll(logger_, std::move(names));
    }

private:
    AppLogger logger_;
    QString prefix_;
    std::shared_ptr<SecureBoxManager> manager_;
    ServiceLocator* locator_;
};

} // namespace tavelin

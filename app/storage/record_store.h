#pragma once

#include "app/core/app_logger.h"
#include "app/core/service_locator.h"
#include "app/storage/local_box_opener.h"
#include "app/storage/stored_record.h"

#include <memory>
#include <optional>

namespace tavelin {

// A record type that a RecordStore can keep without being told its name.
template <class T>
concept NamedRecord = requires {
    { T::kRecordTypeName } -> std::convertible_to<QString>;
};

// The store of one small record type (settings, choices, profiles) in its own
// encrypted box, named by the type name. Plain values are kept as they are;
// records as the JSON text of toJson(), rebuilt through the reader that the
// record type registers in the ServiceLocator (see registerRecordReader).
//
// Errors are not caught here: the repositories above turn them into failures.
template <class T>
class RecordStore {
public:
    static inline const QString kStorageKeySuffix = QStringLiteral("-11ffbf9b510648da");

    explicit RecordStore(std::shared_ptr<AppLogger> logger, std::shared_ptr<LocalBoxOpener> opener = LocalBoxOpener::shared(),
        ServiceLocator* locator = &ServiceLocator::instance())
        requires NamedRecord<T>
        : RecordStore(T::kRecordTypeName, std::move(logger), std::move(opener), locator) {}

    RecordStore(QString typeName, std::shared_ptr<AppLogger> logger, std::shared_ptr<LocalBoxOpener> opener = LocalBoxOpener::shared(),
        ServiceLocator* locator = &ServiceLocator::instance())
        : typeName_(std::move(typeName)), logger_(std::move(logger)), opener_(std::move(opener)), locator_(locator) {}

    const QString& typeName() const { return typeName_; }
    QString storageKey() const { return typeName_ + kStorageKeySuffix; }

    // The open box of this type. The in-memory stand-in used while the key is
    // missing is not kept, so that a later call can move it to disk.
    QCoro::Task<std::shared_ptr<Box>> box()
    {
        auto& table = opener_->recordBoxTable();
        if (const auto it = table.constFind(typeName_); it != table.constEnd()) {
            if ((*it)->isOpen()) co_return *it;
            table.erase(it);
        }
        auto opened = co_await opener_->open(typeName_, *logger_);
        if (!opener_->isMemoised(opened)) opener_->recordBoxTable().insert(typeName_, opened);
        co_return opened;
    }

    QCoro::Task<> writeTyped(QString key, T record)
    {
        const auto target = co_await box();
        auto writing = target->put(key, toStoredValue(record));
        co_await std::move(writing);
    }

    QCoro::Task<> write(T record) { co_await writeTyped(storageKey(), std::move(record)); }

    QCoro::Task<std::optional<T>> readTyped(QString key)
    {
        const auto source = co_await box();
        const std::optional<BoxValue> raw = source->get(key);
        if (!raw) co_return std::nullopt;
        co_return fromStoredValue<T>(*raw, *locator_);
    }

    QCoro::Task<std::optional<T>> read() { co_return co_await readTyped(storageKey()); }

protected:
    const AppLogger& logger() const { return *logger_; }

private:
    QString typeName_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<LocalBoxOpener> opener_;
    ServiceLocator* locator_;
};

} // namespace tavelin

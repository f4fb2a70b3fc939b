#pragma once

#include "app/core/secure_key_value_store.h"

#include <QMap>

namespace tavelin {

// A secure store kept in memory, for tests and for runs without a keychain.
// It always knows whether an item exists; each operation can be told to fail
// with SecureStoreError, as a keychain that refuses it would.
class InMemorySecureStore final : public SecureKeyValueStore {
public:
    enum class Operation { read, write, remove };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // While set, the operation raises SecureStoreError.
    void setFailing(Operation operation, bool failing);
    void setAllFailing(bool failing);

    // Direct access for tests, bypassing the failure switches.
    const QMap<QString, QString>& values() const { return values_; }
    void seed(const QString& key, const QString& value) { values_.insert(key, value); }
    int readCount() const { return reads_; }
    int writeCount() const { return writes_; }

private:
    void check(Operation operation) const;

    QMap<QString, QString> values_;
    bool failRead_ = false;
    bool failWrite_ = false;
    bool failRemove_ = false;
    int reads_ = 0;
    int writes_ = 0;
};

} // namespace tavelin

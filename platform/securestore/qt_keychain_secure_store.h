#pragma once

#include "app/core/secure_key_value_store.h"

namespace tavelin {

// The secure store over the system keychain through QtKeychain (the Secret
// Service on Linux, the Keychain on macOS). All items of the program share one
// service name; items are never written to an unencrypted fallback file.
class QtKeychainSecureStore final : public SecureKeyValueStore {
public:
    static inline const QString kServiceName = QStringLiteral("com.tavelin.iptv");

    explicit QtKeychainSecureStore(QString serviceName = kServiceName);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString serviceName_;
};

} // namespace tavelin

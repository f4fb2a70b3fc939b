#pragma once

#include "app/core/secure_key_value_store.h"
#include "app/core/shared_load.h"
#include "platform/securestore/keychain_backend.h"
#include "platform/securestore/keychain_read_ahead.h"

#include <memory>

namespace tavelin {

// The secure store over the system keychain through QtKeychain (the Secret
// Service on Linux, the Keychain on macOS). All items of the program share one
// service name; items are never written to an unencrypted fallback file.
//
// A locked Secret Service collection answers "not found" for items it holds.
// So "not found" is believed only once the keychain has shown that it is
// open: it has the open-check item, or accepts writing it. Otherwise the read
// raises SecureStoreUnavailableError. Reads that miss while a check is under
// way wait for its answer rather than asking again; a miss after it has
// ended checks anew, as the keychain may have been locked since. Start-up's
// items are read ahead all at once (KeychainReadAhead).
class QtKeychainSecureStore final : public SecureKeyValueStore {
public:
    static inline const QString kServiceName = QStringLiteral("com.tavelin.iptv");
    // A small item of our own whose presence proves that reads are answered.
    static inline const QString kOpenCheckKey = QStringLiteral("tavelin_keychain_open_check");

    explicit QtKeychainSecureStore(QString serviceName = kServiceName);
    // Over another keychain backend (tests).
    explicit QtKeychainSecureStore(std::shared_ptr<KeychainBackend> backend);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    void readAhead(const QStringList& keys) override;
    void endReadAhead() override;

private:
    std::shared_ptr<KeychainBackend> backend_;
    // Shared with the read-ahead, whose reads may outlive the store.
    std::shared_ptr<SharedLoad<bool>> openCheck_ = std::make_shared<SharedLoad<bool>>();
    KeychainReadAhead ahead_;
};

} // namespace tavelin

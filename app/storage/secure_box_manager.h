#pragma once

#include "app/core/app_logger.h"
#include "app/core/secure_key_value_store.h"
#include "app/core/shared_load.h"
#include "app/storage/secure_storage_failure.h"
#include "platform/boxes/box_store.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// Owns the one 32-byte box key (kept in the keychain as URL-safe base64), the
// set-up of the box store and the deletion of boxes. The program uses one
// shared instance; tests build their own over an in-memory secure store and a
// temporary folder.
class SecureBoxManager {
public:
    static inline const QString kKeyItemName = QStringLiteral("tavelin_box_key_v1");
    static constexpr int kKeySize = 32;

    SecureBoxManager(std::shared_ptr<SecureKeyValueStore> secureStore, std::shared_ptr<BoxStore> boxStore);

    // The program's instance: the one installed, else the one the factory
    // makes on first use (the composition root installs a factory over the
    // keychain and defaultFolder()). Throws StateError when neither is set.
    static std::shared_ptr<SecureBoxManager> shared();
    static void setShared(std::shared_ptr<SecureBoxManager> manager);
    static void setSharedFactory(std::function<std::shared_ptr<SecureBoxManager>()> factory);
    // The "boxes" folder of the application data folder.
    static QString defaultFolder();

    // Creates the box folder once per run; a failure is logged and tried
    // again at the next call.
    QCoro::Task<> ensureInitialized(AppLogger logger);
    // The cached key, else the stored one, else a new one (created once even
    // when several requests arrive together).
    QCoro::Task<SecureStorageResult<QByteArray>> encryptionKey(AppLogger logger);
    // Closes the box when open and deletes its file; failures are logged.
    QCoro::Task<> deleteBoxFromDisk(QString name, AppLogger logger);
    // Forgets and deletes the key, closes every open box (they are sealed
    // under the old key) and deletes the named boxes.
    QCoro::Task<> resetAll(AppLogger logger, QStringList names);

    // The box opened under the key. Damaged entries are left out (logged);
    // a file that cannot be decrypted at all is moved aside and the box is
    // recreated empty (logged); a file that cannot be reached raises
    // BoxIoError and is left alone.
    QCoro::Task<SecureStorageResult<std::shared_ptr<Box>>> openEncryptedBox(QString name, AppLogger logger);

    BoxStore& boxStore() { return *boxStore_; }
    // Open encrypted boxes by name, shared by every EncryptedBox accessor.
    QHash<QString, std::shared_ptr<Box>>& openBoxTable() { return openBoxes_; }

private:
    QCoro::Task<SecureStorageResult<QByteArray>> loadKey(AppLogger logger);

    std::shared_ptr<SecureKeyValueStore> secureStore_;
    std::shared_ptr<BoxStore> boxStore_;
    bool initialized_ = false;
    std::optional<QByteArray> cachedKey_;
    // Raised by a reset, so that a key read before it is not cached after it.
    std::uint64_t keyGeneration_ = 0;
    SharedLoad<SecureStorageResult<QByteArray>> keyLoad_;
    QHash<QString, std::shared_ptr<Box>> openBoxes_;
};

// Opens a box of the store and logs, under the tag, the damaged entries that
// were left out of it.
QCoro::Task<std::shared_ptr<Box>> openLoggingDamage(BoxStore& store, QString name, QByteArray key, AppLogger logger, QString tag);

// openEncryptedBox of the shared manager.
QCoro::Task<SecureStorageResult<std::shared_ptr<Box>>> openEncryptedBox(QString name, AppLogger logger);

} // namespace tavelin

/*
 * Fetches or creates the one box key, opens boxes under it and deletes both again. Opening runs in
 * a fixed order: the store is set up, the key is obtained, and then the file is opened. Key
 * trouble comes back as a failed result, while store errors other than an undecryptable file are
 * thrown to the caller. A reset and a key load can overlap at their suspension points, so the two
 * share keyGeneration_, which tells a finishing load that a reset came between.
 */
#include "app/storage/secure_box_manager.h"

#include "app/core/errors.h"
#include "platform/boxes/box_errors.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/rand.h>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("SecureBoxManager");

// The slot and the factory live in function-local statics, which are built at first use and so do
// not depend on the initialisation order of other source files.
std::shared_ptr<SecureBoxManager>& sharedSlot()
{
    static std::shared_ptr<SecureBoxManager> slot;
    return slot;
}

std::function<std::shared_ptr<SecureBoxManager>()>& sharedFactory()
{
    static std::function<std::shared_ptr<SecureBoxManager>()> factory;
    return factory;
}

} // namespace

SecureBoxManager::SecureBoxManager(std::shared_ptr<SecureKeyValueStore> secureStore, std::shared_ptr<BoxStore> boxStore)
    : secureStore_(std::move(secureStore)), boxStore_(std::move(boxStore)) {}

std::shared_ptr<SecureBoxManager> SecureBoxManager::shared()
{
    auto& slot = sharedSlot();
    // Installing a null manager through setShared() empties the slot, and the next call runs the
    // factory again. A factory that throws leaves the slot empty too, so a later call can retry.
    if (!slot) {
        if (!sharedFactory()) {
            throw StateError(QStringLiteral("The box manager has not been set up. Call SecureBoxManager::setSharedFactory() first."));
        }
        slot = sharedFactory()();
    }
    return slot;
}

void SecureBoxManager::setSharedFactory(std::function<std::shared_ptr<SecureBoxManager>()> factory)
{
    sharedFactory() = std::move(factory);
}

QString SecureBoxManager::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/boxes");
}

void SecureBoxManager::setShared(std::shared_ptr<SecureBoxManager> manager)
{
    sharedSlot() = std::move(manager);
}

QCoro::Task<> SecureBoxManager::ensureInitialized(AppLogger logger)
{
    if (initialized_) co_return;
    try {
        boxStore_->initialize();
        // Set after initialize() has returned, so a throw leaves it false. The caller is not told
        // of the failure: openEncryptedBox() goes on to the key and the open.
        initialized_ = true;
    } catch (const std::exception& error) {
        logger.logError(QStringLiteral("Initialising the box store failed: ") + describeException(error), kTag);
    }
}

QCoro::Task<SecureStorageResult<QByteArray>> SecureBoxManager::encryptionKey(AppLogger logger)
{
    if (cachedKey_) co_return SecureStorageResult<QByteArray>::success(*cachedKey_);
    // Named, not built inside the co_await: g++ 12 destroys the captures of a
    // lambda temporary there twice.
    std::function<QCoro::Task<SecureStorageResult<QByteArray>>()> loader = [this, logger]() { return loadKey(logger); };
    // Two first requests that each found no stored key would otherwise generate and write
    // different keys, and boxes sealed under the overwritten one could not be read again.
    co_return co_await keyLoad_.run(std::move(loader));
}

QCoro::Task<SecureStorageResult<QByteArray>> SecureBoxManager::loadKey(AppLogger logger)
{
    // Taken before the first suspension and compared at the end. If a reset raises it from 0 to 1
    // during the read, 0 no longer matches and the loaded key is returned but not cached.
    const std::uint64_t generation = keyGeneration_;
    const auto unavailable = [&](const QString& error) {
        logger.logError(QStringLiteral("Encryption key unavailable: ") + error, kTag);
        return SecureStorageResult<QByteArray>::failure(SecureStorageFailure(SecureStorageFailureReason::unavailable));
    };
    // Empty means that no key is stored, which is the one case that creates a key. A read that
    // throws must not end up there, since writing a new key could replace the one existing boxes
    // are sealed under.
    std::optional<QString> stored;
    try {
        stored = co_await secureStore_->read(kKeyItemName);
    } catch (const std::exception& error) {
        co_return unavailable(describeException(error));
    }
    QByteArray key;
    if (!stored) {
        key = QByteArray(kKeySize, Qt::Uninitialized);
        // The array's bytes are undefined until this call fills all 32 of them. OpenSSL reports
        // success with 1; any other result means that the bytes must not be used as a key.
        if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) {
            co_return unavailable(QStringLiteral("the secure random source failed"));
        }
        try {
            // The key is stored before it is handed out: a box sealed under a key that was not
            // saved could not be opened at the next start. The 32 bytes become 44 characters, the
            // last one a "=".
            co_await secureStore_->write(kKeyItemName, QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding)));
        } catch (const std::exception& error) {
            co_return unavailable(describeException(error));
        }
    } else {
        // Without the abort flag Qt skips invalid characters, and a damaged text could decode to
        // other bytes without any error.
        const auto decoded = QByteArray::fromBase64Encoding(stored->toLatin1(),
            QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        QString problem;
        // An empty text decodes without an error to zero bytes, so it is tested separately.
        if (!decoded || stored->isEmpty()) {
            problem = QStringLiteral("the stored key is not URL-safe base64");
        } else if (decoded.decoded.size() != kKeySize) {
            problem = QStringLiteral("wrong key length (%1 bytes)").arg(decoded.decoded.size());
        }
        if (!problem.isEmpty()) {
            logger.logError(QStringLiteral("Encryption key corrupt: ") + problem, kTag);
            // The corrupt text is left in the secure store, so later loads fail the same way until
            // the item is removed, as resetAll() does.
            co_return SecureStorageResult<QByteArray>::failure(SecureStorageFailure(SecureStorageFailureReason::corruptKey));
        }
        key = decoded.decoded;
    }
    if (generation == keyGeneration_) cachedKey_ = key;
    co_return SecureStorageResult<QByteArray>::success(key);
}

QCoro::Task<> SecureBoxManager::deleteBoxFromDisk(QString name, AppLogger logger)
{
    // Catching here lets resetAll() go on to the next name when one box cannot be deleted.
    try {
        auto deleting = boxStore_->deleteFromDisk(name);
        co_await std::move(deleting);
    } catch (const std::exception& error) {
        logger.logError(QStringLiteral("Failed to delete box ") + name + QStringLiteral(" from disk: ") + describeException(error), kTag);
    }
}

QCoro::Task<> SecureBoxManager::resetAll(AppLogger logger, QStringList names)
{
    // Both steps come before the first co_await, so a request that runs while the removal is
    // pending does not get the old key from the cache.
    cachedKey_.reset();
    ++keyGeneration_;
    try {
        co_await secureStore_->remove(kKeyItemName);
    } catch (const std::exception& error) {
        logger.logError(QStringLiteral("Deleting the encryption key during the reset failed: ") + describeException(error), kTag);
    }
    // Boxes left open would go on sealing under the deleted key, and what is
    // written to them could not be read at the next start. Their owners find
    // them closed and reopen them under the new key.
    openBoxes_.clear();
    auto closing = boxStore_->closeAll();
    co_await std::move(closing);
    // Boxes that are not named have been closed, but their files stay.
    for (const QString& name : names) {
        co_await deleteBoxFromDisk(name, logger);
    }
}

QCoro::Task<SecureStorageResult<std::shared_ptr<Box>>> SecureBoxManager::openEncryptedBox(QString name, AppLogger logger)
{
    using BoxResult = SecureStorageResult<std::shared_ptr<Box>>;
    co_await ensureInitialized(logger);
    const SecureStorageResult<QByteArray> key = co_await encryptionKey(logger);
    // Returning here keeps a key problem away from the files: without a usable key no box is
    // opened or moved aside.
    if (!key.isSuccess()) co_return BoxResult::failure(*key.failure());

    // Carries the error text out of the handler, because C++ does not allow co_await inside a
    // catch block and the recovery has to await.
    QString unreadable;
    try {
        co_return BoxResult::success(co_await openLoggingDamage(*boxStore_, name, *key.value(), logger, kTag));
    } catch (const BoxUnreadableError& error) {
        unreadable = error.text();
    }
    // Only a file that cannot be decrypted is given up; anything else (a lock,
    // a full disk, missing rights) has gone up to the caller with the content
    // left in place. Even then the file is kept aside rather than wiped: it
    // may have been written under a key that comes back.
    logger.logError(QStringLiteral("Recreating undecryptable sensitive box ") + name + QStringLiteral(" under a valid key: ") + unreadable
            + QStringLiteral(" (the file is kept as ") + QFileInfo(boxStore_->unreadablePathFor(name)).fileName() + u')',
        kTag);
    // The move must be complete before the second open, which would otherwise meet the same
    // undecryptable file.
    auto movingAside = boxStore_->moveAside(name);
    co_await std::move(movingAside);
    co_return BoxResult::success(co_await boxStore_->open(name, *key.value()));
}

// The store is taken by reference and must outlive the task; the other arguments are copies that
// stay valid across the suspension. Errors of open() pass through, which openEncryptedBox() needs
// to recognise BoxUnreadableError.
QCoro::Task<std::shared_ptr<Box>> openLoggingDamage(BoxStore& store, QString name, QByteArray key, AppLogger logger, QString tag)
{
    std::shared_ptr<Box> box = co_await store.open(name, key);
    for (const QString& entry : box->takeDroppedEntries()) {
        logger.logError(QStringLiteral("Dropped a damaged entry of box ") + name + QStringLiteral(" (") + entry + QStringLiteral("); the others are kept"), tag);
    }
    co_return box;
}

QCoro::Task<SecureStorageResult<std::shared_ptr<Box>>> openEncryptedBox(QString name, AppLogger logger)
{
    // Since this is a coroutine, a StateError from shared() reaches the caller at the co_await,
    // not at the call.
    co_return co_await SecureBoxManager::shared()->openEncryptedBox(std::move(name), logger);
}

} // namespace tavelin

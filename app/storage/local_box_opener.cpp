#include "app/storage/local_box_opener.h"

#include "platform/boxes/box_errors.h"

#include <QFileInfo>
#include <QSet>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("LocalBoxOpener");

std::shared_ptr<LocalBoxOpener>& sharedSlot()
{
    static std::shared_ptr<LocalBoxOpener> slot;
    return slot;
}

} // namespace

LocalBoxOpener::LocalBoxOpener(std::shared_ptr<SecureBoxManager> manager) : manager_(std::move(manager)) {}

std::shared_ptr<LocalBoxOpener> LocalBoxOpener::shared()
{
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<LocalBoxOpener>(SecureBoxManager::shared());
    return slot;
}

void LocalBoxOpener::setShared(std::shared_ptr<LocalBoxOpener> opener)
{
    sharedSlot() = std::move(opener);
}

bool LocalBoxOpener::isMemoised(const std::shared_ptr<Box>& box) const
{
    return box && fallbacks_.value(box->name().toLower()) == box;
}

QCoro::Task<std::shared_ptr<Box>> LocalBoxOpener::open(QString name, AppLogger logger)
{
    co_await manager_->ensureInitialized(logger);
    const SecureStorageResult<QByteArray> key = co_await manager_->encryptionKey(logger);
    const QString id = name.toLower();
    const std::shared_ptr<Box> fallback = fallbacks_.value(id);
    const bool haveFallback = fallback && fallback->isOpen();

    if (!key.isSuccess()) {
        if (haveFallback) co_return fallback;
        // Never a file without encryption: what is written now stays in
        // memory, and the file on disk, if any, is not touched.
        logger.logError(QStringLiteral("Box ") + name
                + QStringLiteral(" cannot be read without the encryption key and the key is unavailable; keeping the file and using memory for now: ")
                + SecureStorageException(*key.failure()).text(),
            kTag);
        auto box = manager_->boxStore().openInMemory(name);
        fallbacks_.insert(id, box);
        co_return box;
    }

    auto box = co_await openOrRecreate(name, *key.value(), logger);
    // Entries are copied only now, so that whatever was written to the
    // stand-in while the file was opening comes along; the stand-in is given
    // up only once its entries are safely in the encrypted box. What it takes
    // while they are being written is copied in another round.
    const std::shared_ptr<Box> current = fallbacks_.value(id);
    if (current && current->isOpen()) {
        QSet<QString> moved;
        for (;;) {
            const std::uint64_t revision = current->revision();
            std::vector<Box::Entry> entries = current->entries();
            QStringList gone;
            for (const QString& key : std::as_const(moved)) {
                if (!current->contains(key)) gone.append(key);
            }
            for (const Box::Entry& entry : entries) moved.insert(entry.first);
            auto putting = box->putAll(std::move(entries));
            co_await std::move(putting);
            auto removing = box->removeAll(gone);
            co_await std::move(removing);
            if (!current->isOpen() || current->revision() == revision) break;
        }
        current->close();
    }
    if (current && fallbacks_.value(id) == current) fallbacks_.remove(id);
    co_return box;
}

QCoro::Task<std::shared_ptr<Box>> LocalBoxOpener::openOrRecreate(QString name, QByteArray key, AppLogger logger)
{
    QString unreadable;
    try {
        co_return co_await openLoggingDamage(manager_->boxStore(), name, key, logger, kTag);
    } catch (const BoxUnreadableError& error) {
        unreadable = error.text();
    }
    BoxStore& store = manager_->boxStore();
    logger.logError(QStringLiteral("Recreating unreadable box ") + name + QStringLiteral(": ") + unreadable + QStringLiteral(" (the file is kept as ")
            + QFileInfo(store.unreadablePathFor(name)).fileName() + u')',
        kTag);
    auto movingAside = store.moveAside(name);
    co_await std::move(movingAside);
    co_return co_await store.open(name, key);
}

} // namespace tavelin

/*
 * Deletes the boxes of cached catalogues by going through the file names in the box store's
 * folder. clearAll gathers the names that isCatalogueBox accepts, then deletes each through the
 * store; standard exceptions on the way are logged and do not reach the caller.
 */
#include "app/composition/catalog_box_sweep.h"

#include "platform/boxes/box_store.h"

#include <QDir>
#include <QSet>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("CatalogBoxSweep");

} // namespace

CatalogBoxSweep::CatalogBoxSweep(std::shared_ptr<AppLogger> logger, std::function<std::shared_ptr<SecureBoxManager>()> manager)
    : logger_(std::move(logger)), manager_(std::move(manager))
{
}

bool CatalogBoxSweep::isCatalogueBox(const QString& name)
{
    static const QStringList prefixes{QStringLiteral("cachedmovie_"), QStringLiteral("cachedseries_"), QStringLiteral("cachedlivestream_"),
        QStringLiteral("cachedmediacategory_"), QStringLiteral("cachedepgdata_"), QStringLiteral("listsignature_")};
    // Case is ignored, and the prefixes end in an underscore: CachedMovie_k1 matches, cachedmovies
    // does not.
    const QString lower = name.toLower();
    if (lower == u"cachedepgdata") return true;
    for (const QString& prefix : prefixes) {
        if (lower.startsWith(prefix)) return true;
    }
    return false;
}

QCoro::Task<> CatalogBoxSweep::clearAll()
{
    try {
        BoxStore& store = manager_()->boxStore();
        // A set, because a box file and its unreadable copy give the same name and the box is to
        // be deleted once.
        QSet<QString> names;
        const QDir folder(store.directory());
        for (const QString& file : folder.entryList({QStringLiteral("*") + BoxStore::kFileExtension, QStringLiteral("*") + BoxStore::kUnreadableExtension},
                 QDir::Files)) {
            const QString name = file.left(file.lastIndexOf(u'.'));
            if (isCatalogueBox(name)) names.insert(name);
        }
        QStringList failed;
        for (const QString& name : names) {
            // Caught per box, so one that cannot be deleted does not keep the rest from going.
            try {
                store.deleteFromDisk(name);
            } catch (const std::exception& error) {
                failed.append(describeException(error));
            }
        }
        if (!failed.isEmpty()) logger_->logError(QStringLiteral("❌ Error clearing every catalogue: ") + failed.join(QStringLiteral("; ")), kTag);
    } catch (const std::exception& error) {
        logger_->logError(QStringLiteral("❌ Error clearing every catalogue: ") + describeException(error), kTag);
    }
    // Nothing is awaited; this makes the function a coroutine, and the wipe is done by the time
    // the call returns.
    co_return;
}

} // namespace tavelin

#pragma once

#include "app/core/completion.h"
#include "app/core/shared_load.h"
#include "platform/boxes/box.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>

namespace tavelin {

// The encrypted box store: one SQLite file per box in one folder, named by
// the box name in lower case and the data-file extension (folder sweeps rely
// on that). There is no way to open a box file without the key: without it a
// box can only live in memory.
//
// Used on the UI thread; files are loaded, decrypted, indexed and written on
// workers.
class BoxStore {
public:
    static inline const QString kFileExtension = QStringLiteral(".box");
    // A box file that could not be read at all, kept beside the box (one
    // copy per box) so that the right key can still open it.
    static inline const QString kUnreadableExtension = QStringLiteral(".unreadable");

    // lockWait: how long opening and writing wait for a lock that another
    // process holds on a box file before failing as an I/O error.
    explicit BoxStore(QString directory, std::chrono::milliseconds lockWait = std::chrono::seconds(2));

    const QString& directory() const { return directory_; }
    // Creates the folder when missing. Throws BoxIoError.
    void initialize();
    QString pathFor(const QString& name) const;
    QString unreadablePathFor(const QString& name) const;

    // The open box of that name (names are compared in lower case), or the
    // file opened with the 32-byte key. Two opens that start together share
    // one load and get the same box. Throws BoxUnreadableError when the file
    // is damaged or belongs to another key, BoxIoError when it cannot be
    // reached.
    QCoro::Task<std::shared_ptr<Box>> open(QString name, QByteArray key);
    // A new box in memory only; not kept by the store.
    std::shared_ptr<Box> openInMemory(const QString& name) const;

    bool isOpen(const QString& name) const;
    // Closes the box when open and, once the writes asked for before are on
    // disk and the file is let go, removes its files, the kept unreadable
    // copy included. Throws BoxIoError when a file stays.
    [[nodiscard]] QCoro::Task<> deleteFromDisk(QString name);
    // Closes the box when open and moves its files to the unreadable copy,
    // replacing an older one, so that the box opens empty next time. Throws
    // BoxIoError when the files cannot be moved (they are then left alone).
    [[nodiscard]] QCoro::Task<> moveAside(QString name);
    // Closes every open box (for example because their key is gone) and ends
    // once their files are let go.
    [[nodiscard]] QCoro::Task<> closeAll();

private:
    // `previous`: the box of that name found closed, whose file may still be
    // taking its last writes.
    QCoro::Task<std::shared_ptr<Box>> load(QString name, QByteArray key, std::shared_ptr<Box> previous);
    // Closes the box when open, makes a load under way start over and ends
    // once the file is let go.
    QCoro::Task<> forget(QString id);
    // Deleting or moving the files of a box: one at a time per box, and no
    // loading of it meanwhile; the box is closed and its file let go first.
    QCoro::Task<> changeFiles(QString name, void (BoxStore::*change)(const QString&));
    QCoro::Task<std::shared_ptr<Completion>> beginFileChange(QString id);
    void endFileChange(const QString& id, const std::shared_ptr<Completion>& change);
    QCoro::Task<> waitForFileChange(QString id);
    void removeFiles(const QString& name);
    void moveFilesAside(const QString& name);

    QString directory_;
    std::chrono::milliseconds lockWait_;
    QHash<QString, std::shared_ptr<Box>> open_;
    QHash<QString, std::shared_ptr<SharedLoad<std::shared_ptr<Box>>>> loads_;
    // Deletions per box name, so that a load that raced with one starts over.
    QHash<QString, quint64> deletions_;
    QHash<QString, std::shared_ptr<Completion>> fileChanges_;
};

} // namespace tavelin

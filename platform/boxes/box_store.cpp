#include "platform/boxes/box_store.h"

#include "platform/boxes/box_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <QCoroFuture>

namespace tavelin {
namespace {

// What the worker hands back: plain data, the error as a kind and a text.
struct LoadOutcome {
    BoxFile::Loaded loaded;
    enum class Error { none, unreadable, io, other } error = Error::none;
    QString text;
};

// A box file and the files SQLite keeps beside it.
const QStringList kSqliteSuffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

std::shared_ptr<LoadOutcome> loadOnWorker(const QString& path, const QString& name, const QByteArray& key, int lockWaitMs)
{
    auto outcome = std::make_shared<LoadOutcome>();
    try {
        outcome->loaded = BoxFile::load(path, name, BoxCipher(key), lockWaitMs);
    } catch (const BoxUnreadableError& error) {
        outcome->error = LoadOutcome::Error::unreadable;
        outcome->text = error.text();
    } catch (const BoxIoError& error) {
        outcome->error = LoadOutcome::Error::io;
        outcome->text = error.text();
    } catch (const AppError& error) {
        outcome->error = LoadOutcome::Error::other;
        outcome->text = error.text();
    } catch (const std::exception& error) {
        outcome->error = LoadOutcome::Error::other;
        outcome->text = QString::fromUtf8(error.what());
    }
    return outcome;
}

} // namespace

BoxStore::BoxStore(QString directory, std::chrono::milliseconds lockWait) : directory_(std::move(directory)), lockWait_(lockWait) {}

void BoxStore::initialize()
{
    if (!QDir().mkpath(directory_)) {
        throw BoxIoError(QStringLiteral("Cannot create the box folder ") + directory_);
    }
}

QString BoxStore::pathFor(const QString& name) const
{
    return directory_ + u'/' + name.toLower() + kFileExtension;
}

QString BoxStore::unreadablePathFor(const QString& name) const
{
    return directory_ + u'/' + name.toLower() + kUnreadableExtension;
}

QCoro::Task<std::shared_ptr<Box>> BoxStore::open(QString name, QByteArray key)
{
    const QString id = name.toLower();
    if (const auto it = open_.constFind(id); it != open_.constEnd()) {
        if ((*it)->isOpen()) co_return *it;
        open_.erase(it);
    }
    auto& shared = loads_[id];
    if (!shared) shared = std::make_shared<SharedLoad<std::shared_ptr<Box>>>();
    // Hold the load while awaiting it, in case the table is changed meanwhile.
    const auto joined = shared;
    // Named, not built inside the co_await: g++ 12 destroys the captures of a
    // lambda temporary there twice.
    std::function<QCoro::Task<std::shared_ptr<Box>>()> loader = [this, name, key]() { return load(name, key); };
    co_return co_await joined->run(std::move(loader));
}

QCoro::Task<std::shared_ptr<Box>> BoxStore::load(QString name, QByteArray key)
{
    const QString id = name.toLower();
    const QString path = pathFor(name);
    std::shared_ptr<LoadOutcome> outcome;
    for (;;) {
        const quint64 deletionsBefore = deletions_.value(id);
        outcome = co_await QtConcurrent::run(loadOnWorker, path, name, key, static_cast<int>(lockWait_.count()));
        if (deletions_.value(id) == deletionsBefore) break;
        // The file was deleted while the worker had it open: the box would
        // live on a removed file and lose every write. Open it again.
        if (outcome->loaded.file) outcome->loaded.file->close();
    }
    switch (outcome->error) {
    case LoadOutcome::Error::unreadable: throw BoxUnreadableError(outcome->text);
    case LoadOutcome::Error::io: throw BoxIoError(outcome->text);
    case LoadOutcome::Error::other: throw BoxError(outcome->text);
    case LoadOutcome::Error::none: break;
    }
    auto box = Box::overFile(name, std::move(outcome->loaded));
    open_.insert(id, box);
    co_return box;
}

std::shared_ptr<Box> BoxStore::openInMemory(const QString& name) const
{
    return Box::inMemory(name);
}

bool BoxStore::isOpen(const QString& name) const
{
    const auto it = open_.constFind(name.toLower());
    return it != open_.constEnd() && (*it)->isOpen();
}

void BoxStore::forget(const QString& name)
{
    ++deletions_[name.toLower()];
    if (const auto it = open_.constFind(name.toLower()); it != open_.constEnd()) {
        (*it)->close();
        open_.erase(it);
    }
}

void BoxStore::deleteFromDisk(const QString& name)
{
    forget(name);
    QStringList left;
    for (const QString& path : {pathFor(name), unreadablePathFor(name)}) {
        for (const QString& suffix : kSqliteSuffixes) {
            const QString file = path + suffix;
            const QFileInfo info(file);
            if (!info.exists() && !info.isSymLink()) continue;
            // Whatever sits there that is not a file is not ours to remove.
            if (info.isDir() || !QFile::remove(file)) left.append(file);
        }
    }
    if (!left.isEmpty()) {
        throw BoxIoError(QStringLiteral("Cannot remove ") + left.join(QStringLiteral(", ")));
    }
}

void BoxStore::moveAside(const QString& name)
{
    forget(name);
    const QString from = pathFor(name);
    const QString to = unreadablePathFor(name);
    for (const QString& suffix : kSqliteSuffixes) {
        const QFileInfo old(to + suffix);
        if ((old.exists() || old.isSymLink()) && (old.isDir() || !QFile::remove(to + suffix))) {
            throw BoxIoError(QStringLiteral("Cannot replace the unreadable copy ") + to + suffix);
        }
    }
    // The journal files go with the file (what SQLite had not yet folded into
    // it may be the very part a later reader needs), and the file itself goes
    // last. When one will not move, those moved already go back, so the box
    // stays whole where it was.
    QStringList suffixes = kSqliteSuffixes;
    suffixes.move(0, suffixes.size() - 1);
    QStringList moved;
    for (const QString& suffix : std::as_const(suffixes)) {
        const QFileInfo info(from + suffix);
        if (!info.exists() && !info.isSymLink()) continue;
        if (info.isDir() || !QFile::rename(from + suffix, to + suffix)) {
            for (const QString& back : std::as_const(moved)) QFile::rename(to + back, from + back);
            throw BoxIoError(QStringLiteral("Cannot move the unreadable box file ") + from + suffix + QStringLiteral(" aside"));
        }
        moved.append(suffix);
    }
}

void BoxStore::closeAll()
{
    for (const auto& box : std::as_const(open_)) box->close();
    open_.clear();
}

} // namespace tavelin

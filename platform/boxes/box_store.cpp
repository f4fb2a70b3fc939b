#include "platform/boxes/box_store.h"

#include "platform/boxes/box_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <QCoroFuture>

namespace tavelin {
namespace {

// What the worker hands back: the box, not yet used by anyone, or the error
// as a kind and a text.
struct LoadOutcome {
    std::shared_ptr<Box> box;
    enum class Error { none, unreadable, io, other } error = Error::none;
    QString text;
};

std::shared_ptr<LoadOutcome> loadOnWorker(const QString& path, const QString& name, const QByteArray& key, int lockWaitMs)
{
    auto outcome = std::make_shared<LoadOutcome>();
    try {
        // Indexed here too: for a box of a hundred thousand entries that
        // alone would hold the UI thread up for tens of milliseconds.
        outcome->box = Box::overFile(name, BoxFile::load(path, name, BoxCipher(key), lockWaitMs));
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
    // Also for a folder an earlier version made readable to everyone. Where
    // the file system keeps no modes this cannot hold, and the boxes, being
    // encrypted, open all the same.
    QFile::setPermissions(directory_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
    std::shared_ptr<Box> previous;
    if (const auto it = open_.constFind(id); it != open_.constEnd()) {
        if ((*it)->isOpen()) co_return *it;
        previous = *it;
        open_.erase(it);
    }
    auto& shared = loads_[id];
    if (!shared) shared = std::make_shared<SharedLoad<std::shared_ptr<Box>>>();
    // Hold the load while awaiting it, in case the table is changed meanwhile.
    const auto joined = shared;
    // Named, not built inside the co_await: g++ 12 destroys the captures of a
    // lambda temporary there twice.
    std::function<QCoro::Task<std::shared_ptr<Box>>()> loader = [this, name, key, previous]() { return load(name, key, previous); };
    co_return co_await joined->run(std::move(loader));
}

QCoro::Task<std::shared_ptr<Box>> BoxStore::load(QString name, QByteArray key, std::shared_ptr<Box> previous)
{
    const QString id = name.toLower();
    const QString path = pathFor(name);
    // A second connection must not read the file while the last one still
    // writes to it: the new box would miss those writes.
    if (previous) {
        auto releasing = previous->released();
        co_await std::move(releasing);
    }
    std::shared_ptr<LoadOutcome> outcome;
    for (;;) {
        auto waiting = waitForFileChange(id);
        co_await std::move(waiting);
        const quint64 deletionsBefore = deletions_.value(id);
        outcome = co_await QtConcurrent::run(loadOnWorker, path, name, key, static_cast<int>(lockWait_.count()));
        if (deletions_.value(id) == deletionsBefore) break;
        // The file was deleted while the worker had it open: the box would
        // live on a removed file and lose every write. Open it again, once
        // this connection has let go of it.
        if (outcome->box) {
            outcome->box->close();
            auto releasing = outcome->box->released();
            co_await std::move(releasing);
        }
    }
    switch (outcome->error) {
    case LoadOutcome::Error::unreadable: throw BoxUnreadableError(outcome->text);
    case LoadOutcome::Error::io: throw BoxIoError(outcome->text);
    case LoadOutcome::Error::other: throw BoxError(outcome->text);
    case LoadOutcome::Error::none: break;
    }
    open_.insert(id, outcome->box);
    co_return outcome->box;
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

QCoro::Task<> BoxStore::forget(QString id)
{
    ++deletions_[id];
    const std::shared_ptr<Box> box = open_.take(id);
    if (!box) co_return;
    box->close();
    auto releasing = box->released();
    co_await std::move(releasing);
}

QCoro::Task<> BoxStore::waitForFileChange(QString id)
{
    for (;;) {
        const std::shared_ptr<Completion> change = fileChanges_.value(id);
        if (!change) co_return;
        auto waiting = Completion::waitFor(change);
        co_await waiting;
    }
}

QCoro::Task<std::shared_ptr<Completion>> BoxStore::beginFileChange(QString id)
{
    auto waiting = waitForFileChange(id);
    co_await std::move(waiting);
    auto change = std::make_shared<Completion>();
    fileChanges_.insert(id, change);
    co_return change;
}

void BoxStore::endFileChange(const QString& id, const std::shared_ptr<Completion>& change)
{
    if (fileChanges_.value(id) == change) fileChanges_.remove(id);
    change->complete();
}

QCoro::Task<> BoxStore::deleteFromDisk(QString name)
{
    auto changing = changeFiles(std::move(name), &BoxStore::removeFiles);
    co_await std::move(changing);
}

QCoro::Task<> BoxStore::moveAside(QString name)
{
    auto changing = changeFiles(std::move(name), &BoxStore::moveFilesAside);
    co_await std::move(changing);
}

QCoro::Task<> BoxStore::changeFiles(QString name, void (BoxStore::*change)(const QString&))
{
    const QString id = name.toLower();
    auto starting = beginFileChange(id);
    const std::shared_ptr<Completion> changing = co_await std::move(starting);
    std::exception_ptr error;
    try {
        auto forgetting = forget(id);
        co_await std::move(forgetting);
        (this->*change)(name);
    } catch (...) {
        error = std::current_exception();
    }
    endFileChange(id, changing);
    if (error) std::rethrow_exception(error);
}

void BoxStore::removeFiles(const QString& name)
{
    QStringList left;
    for (const QString& path : {pathFor(name), unreadablePathFor(name)}) {
        for (const QString& suffix : BoxFile::fileSuffixes()) {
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

void BoxStore::moveFilesAside(const QString& name)
{
    const QString from = pathFor(name);
    const QString to = unreadablePathFor(name);
    for (const QString& suffix : BoxFile::fileSuffixes()) {
        const QFileInfo old(to + suffix);
        if ((old.exists() || old.isSymLink()) && (old.isDir() || !QFile::remove(to + suffix))) {
            throw BoxIoError(QStringLiteral("Cannot replace the unreadable copy ") + to + suffix);
        }
    }
    // The journal files go with the file (what SQLite had not yet folded into
    // it may be the very part a later reader needs), and the file itself goes
    // last. When one will not move, those moved already go back, so the box
    // stays whole where it was.
    QStringList suffixes = BoxFile::fileSuffixes();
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

QCoro::Task<> BoxStore::closeAll()
{
    std::vector<std::shared_ptr<Box>> closing;
    for (const auto& box : std::as_const(open_)) {
        box->close();
        closing.push_back(box);
    }
    open_.clear();
    for (const std::shared_ptr<Box>& box : closing) {
        auto releasing = box->released();
        co_await std::move(releasing);
    }
}

} // namespace tavelin

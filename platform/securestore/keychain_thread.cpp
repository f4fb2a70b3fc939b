#include "platform/securestore/keychain_thread.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QThread>

#include <memory>
#include <optional>

namespace tavelin {
namespace {

// The thread and the object its jobs belong to; made at the first call.
struct Runner {
    QThread thread;
    QObject* owner = nullptr;
};

QMutex runnerMutex;
Runner* runner = nullptr;

// At the application object's end: the jobs still running go with their
// owner, on their thread's way out.
void endRunner()
{
    QMutexLocker lock(&runnerMutex);
    if (!runner) return;
    QMetaObject::invokeMethod(runner->owner, [owner = runner->owner] { delete owner; }, Qt::QueuedConnection);
    runner->thread.quit();
    runner->thread.wait();
    delete runner;
    runner = nullptr;
}

QObject* startedOwner()
{
    QMutexLocker lock(&runnerMutex);
    if (!runner) {
        runner = new Runner;
        runner->thread.setObjectName(QStringLiteral("keychain"));
        runner->owner = new QObject;
        runner->owner->moveToThread(&runner->thread);
        runner->thread.start();
        qAddPostRoutine(endRunner);
    }
    return runner->owner;
}

struct Answer {
    QPromise<void> promise;
    std::optional<KeychainReply> reply;
};

} // namespace

KeychainThread& KeychainThread::instance()
{
    static KeychainThread thread;
    return thread;
}

QCoro::Task<KeychainReply> KeychainThread::run(Start start)
{
    auto answer = std::make_shared<Answer>();
    QFuture<void> answered = answer->promise.future();
    answer->promise.start();
    QObject* owner = startedOwner();
    QMetaObject::invokeMethod(owner, [owner, start = std::move(start), answer] {
        start(owner, [answer](KeychainReply reply) {
            answer->reply = std::move(reply);
            answer->promise.finish();
        });
    }, Qt::QueuedConnection);
    co_await answered;
    // Read after the finish that made the future ready.
    if (!answer->reply) co_return KeychainReply::failure(KeychainReply::Status::failed, QStringLiteral("the keychain thread ended before the answer"));
    co_return *answer->reply;
}

} // namespace tavelin

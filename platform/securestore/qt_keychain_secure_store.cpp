#include "platform/securestore/qt_keychain_secure_store.h"

#include "platform/securestore/keychain_activity.h"
#include "platform/securestore/keychain_thread.h"

#include <qt6keychain/keychain.h>

#include <type_traits>

namespace tavelin {
namespace {

// Made on the keychain thread, as a child of the thread's owner: a job
// still running when the thread ends goes with it.
template <class Job>
Job* makeJob(QObject* owner, const QString& service, const QString& key)
{
    auto* job = new Job(service, owner);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

KeychainReply replyOf(const QKeychain::Job& job)
{
    using Status = KeychainReply::Status;
    const QString error = QStringLiteral("%1 (%2)").arg(job.errorString()).arg(static_cast<int>(job.error()));
    switch (job.error()) {
    case QKeychain::NoError: return KeychainReply::ok();
    case QKeychain::EntryNotFound: return KeychainReply::failure(Status::notFound, error);
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return KeychainReply::failure(Status::accessDenied, error);
    case QKeychain::NoBackendAvailable: return KeychainReply::failure(Status::noBackend, error);
    default: return KeychainReply::failure(Status::failed, error);
    }
}

// Starts the job with its reply reported once it has finished (the library
// deletes the job after that). A job may finish inside start() (no session
// bus, for example): the connection is made first.
template <class Job>
void startReporting(Job* job, const KeychainThread::Finished& finished)
{
    QObject::connect(job, &QKeychain::Job::finished, job, [job, finished] {
        KeychainReply reply = replyOf(*job);
        if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
            if (reply.status == KeychainReply::Status::ok) reply.value = job->textData();
        }
        finished(std::move(reply));
    });
    job->start();
}

// Each call names its job and its task before awaiting: g++ 12 destroys a
// temporary made inside a co_await's operand twice.
class QtKeychainBackend final : public KeychainBackend {
public:
    explicit QtKeychainBackend(QString service) : service_(std::move(service)) {}

    QCoro::Task<KeychainReply> read(QString key) override
    {
        KeychainThread::Start start = [service = service_, key](QObject* owner, const KeychainThread::Finished& finished) {
            startReporting(makeJob<QKeychain::ReadPasswordJob>(owner, service, key), finished);
        };
        auto running = KeychainThread::instance().run(std::move(start));
        co_return co_await running;
    }

    QCoro::Task<KeychainReply> write(QString key, QString value) override
    {
        KeychainThread::Start start = [service = service_, key, value](QObject* owner, const KeychainThread::Finished& finished) {
            auto* job = makeJob<QKeychain::WritePasswordJob>(owner, service, key);
            job->setTextData(value);
            startReporting(job, finished);
        };
        auto running = KeychainThread::instance().run(std::move(start));
        co_return co_await running;
    }

    QCoro::Task<KeychainReply> remove(QString key) override
    {
        KeychainThread::Start start = [service = service_, key](QObject* owner, const KeychainThread::Finished& finished) {
            startReporting(makeJob<QKeychain::DeletePasswordJob>(owner, service, key), finished);
        };
        auto running = KeychainThread::instance().run(std::move(start));
        co_return co_await running;
    }

private:
    QString service_;
};

[[noreturn]] void raise(const KeychainReply& reply, const char* operation, const QString& key)
{
    const QString text = QStringLiteral("Keychain %1 of %2 failed: %3").arg(QLatin1String(operation), key, reply.error);
    if (reply.status == KeychainReply::Status::failed) throw SecureStoreError(text);
    throw SecureStoreUnavailableError(text);
}

QCoro::Task<bool> checkKeychainIsOpen(std::shared_ptr<KeychainBackend> backend)
{
    const KeychainReply check = co_await backend->read(QtKeychainSecureStore::kOpenCheckKey);
    if (check.status == KeychainReply::Status::ok) co_return true;
    if (check.status != KeychainReply::Status::notFound) co_return false;
    // Missing too: either a keychain that never had it, or a locked one. A
    // locked keychain refuses the write (or asks the user to unlock it first).
    const KeychainReply written = co_await backend->write(QtKeychainSecureStore::kOpenCheckKey, QStringLiteral("1"));
    co_return written.status == KeychainReply::Status::ok;
}

// The keychain runs its jobs one at a time, so each check of its own would
// only queue behind the others for the same answer.
QCoro::Task<bool> sharedOpenCheck(std::shared_ptr<KeychainBackend> backend, std::shared_ptr<SharedLoad<bool>> check)
{
    auto checking = check->run([backend] { return checkKeychainIsOpen(backend); });
    co_return co_await checking;
}

} // namespace

QtKeychainSecureStore::QtKeychainSecureStore(QString serviceName)
    : QtKeychainSecureStore(std::make_shared<QtKeychainBackend>(std::move(serviceName)))
{
}

QtKeychainSecureStore::QtKeychainSecureStore(std::shared_ptr<KeychainBackend> backend)
    : backend_(std::move(backend)), ahead_(backend_, kOpenCheckKey, [backend = backend_, check = openCheck_] { return sharedOpenCheck(backend, check); })
{
}

void QtKeychainSecureStore::readAhead(const QStringList& keys)
{
    ahead_.start(keys);
}

void QtKeychainSecureStore::endReadAhead()
{
    ahead_.end();
}

QCoro::Task<std::optional<QString>> QtKeychainSecureStore::read(QString key)
{
    const KeychainActivity::Call waiting;
    auto answering = ahead_.answer(key);
    const KeychainReadAhead::Answer ahead = co_await answering;
    if (ahead.known) co_return ahead.value;
    KeychainReply reply = co_await backend_->read(key);
    if (reply.status == KeychainReply::Status::notFound) {
        auto checking = sharedOpenCheck(backend_, openCheck_);
        if (!co_await checking) {
            throw SecureStoreUnavailableError(QStringLiteral("Keychain read of %1 failed: the keychain is locked or cannot be reached").arg(key));
        }
        // Asked again: the keychain may have been unlocked only just now.
        reply = co_await backend_->read(key);
        if (reply.status == KeychainReply::Status::notFound) co_return std::nullopt;
    }
    if (reply.status != KeychainReply::Status::ok) raise(reply, "read", key);
    co_return reply.value;
}

QCoro::Task<> QtKeychainSecureStore::write(QString key, QString value)
{
    const KeychainActivity::Call waiting;
    ahead_.forget(key);
    const KeychainReply reply = co_await backend_->write(key, value);
    if (reply.status != KeychainReply::Status::ok) raise(reply, "write", key);
}

QCoro::Task<> QtKeychainSecureStore::remove(QString key)
{
    const KeychainActivity::Call waiting;
    ahead_.forget(key);
    const KeychainReply reply = co_await backend_->remove(key);
    if (reply.status != KeychainReply::Status::ok && reply.status != KeychainReply::Status::notFound) raise(reply, "remove", key);
}

} // namespace tavelin

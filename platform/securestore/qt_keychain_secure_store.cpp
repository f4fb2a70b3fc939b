#include "platform/securestore/qt_keychain_secure_store.h"

#include "platform/securestore/keychain_activity.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace tavelin {
namespace {

// Jobs are owned here rather than auto-deleted, so the result can be read
// after the finished signal.
template <class Job>
std::unique_ptr<Job> makeJob(const QString& service, const QString& key)
{
    auto job = std::make_unique<Job>(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

template <class Job>
QCoro::Task<KeychainReply> runJob(Job& job)
{
    // A job may finish inside start() (no session bus, for example); the flag
    // keeps that case from waiting for a signal that has already gone.
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    if (!finished) {
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
    using Status = KeychainReply::Status;
    const QString error = QStringLiteral("%1 (%2)").arg(job.errorString()).arg(static_cast<int>(job.error()));
    switch (job.error()) {
    case QKeychain::NoError: co_return KeychainReply::ok();
    case QKeychain::EntryNotFound: co_return KeychainReply::failure(Status::notFound, error);
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: co_return KeychainReply::failure(Status::accessDenied, error);
    case QKeychain::NoBackendAvailable: co_return KeychainReply::failure(Status::noBackend, error);
    default: co_return KeychainReply::failure(Status::failed, error);
    }
}

class QtKeychainBackend final : public KeychainBackend {
public:
    explicit QtKeychainBackend(QString service) : service_(std::move(service)) {}

    QCoro::Task<KeychainReply> read(QString key) override
    {
        auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
        KeychainReply reply = co_await runJob(*job);
        if (reply.status == KeychainReply::Status::ok) reply.value = job->textData();
        co_return reply;
    }

    QCoro::Task<KeychainReply> write(QString key, QString value) override
    {
        auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
        job->setTextData(value);
        co_return co_await runJob(*job);
    }

    QCoro::Task<KeychainReply> remove(QString key) override
    {
        auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
        co_return co_await runJob(*job);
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

} // namespace

QtKeychainSecureStore::QtKeychainSecureStore(QString serviceName) : backend_(std::make_shared<QtKeychainBackend>(std::move(serviceName))) {}

QtKeychainSecureStore::QtKeychainSecureStore(std::shared_ptr<KeychainBackend> backend) : backend_(std::move(backend)) {}

QCoro::Task<bool> QtKeychainSecureStore::keychainIsOpen()
{
    // The keychain runs its jobs one at a time, so each check of its own
    // would only queue behind the others for the same answer.
    auto checking = openCheck_.run([backend = backend_] { return checkKeychainIsOpen(backend); });
    co_return co_await checking;
}

QCoro::Task<std::optional<QString>> QtKeychainSecureStore::read(QString key)
{
    const KeychainActivity::Call waiting;
    KeychainReply reply = co_await backend_->read(key);
    if (reply.status == KeychainReply::Status::notFound) {
        if (!co_await keychainIsOpen()) {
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
    const KeychainReply reply = co_await backend_->write(key, value);
    if (reply.status != KeychainReply::Status::ok) raise(reply, "write", key);
}

QCoro::Task<> QtKeychainSecureStore::remove(QString key)
{
    const KeychainActivity::Call waiting;
    const KeychainReply reply = co_await backend_->remove(key);
    if (reply.status != KeychainReply::Status::ok && reply.status != KeychainReply::Status::notFound) raise(reply, "remove", key);
}

} // namespace tavelin

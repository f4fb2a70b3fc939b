#include "platform/securestore/qt_keychain_secure_store.h"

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
QCoro::Task<> runJob(Job& job)
{
    // A job may finish inside start() (no session bus, for example); the flag
    // keeps that case from waiting for a signal that has already gone.
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    if (!finished) {
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
}

[[noreturn]] void raise(const QKeychain::Job& job, const char* operation)
{
    throw SecureStoreError(QStringLiteral("Keychain %1 failed (%2): %3")
                               .arg(QLatin1String(operation))
                               .arg(static_cast<int>(job.error()))
                               .arg(job.errorString()));
}

} // namespace

QtKeychainSecureStore::QtKeychainSecureStore(QString serviceName) : serviceName_(std::move(serviceName)) {}

QCoro::Task<std::optional<QString>> QtKeychainSecureStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(serviceName_, key);
    co_await runJob(*job);
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) raise(*job, "read");
    co_return job->textData();
}

QCoro::Task<> QtKeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(serviceName_, key);
    job->setTextData(value);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError) raise(*job, "write");
}

QCoro::Task<> QtKeychainSecureStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(serviceName_, key);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) raise(*job, "remove");
}

} // namespace tavelin

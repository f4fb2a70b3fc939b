/*
 * Collects breadcrumbs, custom keys and a user id in memory and writes them out with each error
 * record as a JSON file. recordError builds the whole body on the calling thread, so the worker
 * gets a finished path and text and needs no lock on the gathered state. Failures travel the other
 * way through writeFailures_, which the mutex guards, and become breadcrumbs on a later log,
 * recordError or flush. Recording leaves breadcrumbs and keys in place, so the next report repeats
 * them.
 */
#include "platform/telemetry/local_crash_report_service.h"

#include "app/core/errors.h"
#include "app/core/json.h"
#include "platform/telemetry/telemetry_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

namespace tavelin {
namespace {

const QString kReportPrefix = QStringLiteral("crash-");
const QString kReportSuffix = QStringLiteral(".json");

// Reports carry log lines, keys and stacks of the user's session: nobody else
// on the machine reads them.
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

LocalCrashReportService::LocalCrashReportService(QString folder, std::shared_ptr<Clock> clock, Limits limits)
    : folder_(std::move(folder)), clock_(std::move(clock)), limits_(limits)
{
    // One thread keeps files written in the order recorded and stops two prunes from running at
    // once. The timeout of -1 keeps that thread from expiring when idle.
    writer_.setMaxThreadCount(1);
    writer_.setExpiryTimeout(-1);
}

LocalCrashReportService::~LocalCrashReportService()
{
    writer_.waitForDone();
}

QString LocalCrashReportService::clean(const QString& text) const
{
    return telemetryText(text, limits_.maxTextLength);
}

void LocalCrashReportService::log(const QString& line)
{
    if (!enabled_) {
        return;
    }
    takeWriteFailures();
    addBreadcrumb(line);
}

void LocalCrashReportService::addBreadcrumb(const QString& line)
{
    breadcrumbs_.emplace_back(clock_->now().toIso8601(), clean(line));
    // With the default limit, the 101st breadcrumb pushes out the first.
    while (static_cast<int>(breadcrumbs_.size()) > limits_.maxBreadcrumbs) {
        breadcrumbs_.pop_front();
    }
}

// A record the worker could not write is told in the next one.
void LocalCrashReportService::takeWriteFailures()
{
    QStringList failures;
    {
        // Swapped out under the lock and added after it, so the worker does not wait while texts
        // are redacted.
        QMutexLocker lock(&failuresMutex_);
        failures.swap(writeFailures_);
    }
    for (const QString& failure : failures) {
        addBreadcrumb(QStringLiteral("[crash-reports] ") + failure);
    }
}

void LocalCrashReportService::ensureFolder() const
{
    // mkpath also succeeds for a folder that exists, so this can run for each record and sets the
    // permissions again.
    if (!QDir().mkpath(folder_) || !QFile::setPermissions(folder_, kOwnerOnlyFolder)) {
        throw TelemetryError(QStringLiteral("Cannot create the crash-reports folder ") + folder_);
    }
}

void LocalCrashReportService::setCustomKey(const QString& key, const QString& value)
{
    const QString cleanValue = clean(value);
    for (auto& entry : keys_) {
        if (entry.first == key) {
            entry.second = cleanValue;
            return;
        }
    }
    keys_.append({key, cleanValue});
}

void LocalCrashReportService::setUserId(const QString& id)
{
    userId_ = clean(id);
}

void LocalCrashReportService::setCollectionEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!enabled) {
        // What was gathered while the user allowed it must not end up in a
        // report written after they allow it again.
        breadcrumbs_.clear();
    }
}

void LocalCrashReportService::recordError(const CrashErrorRecord& record)
{
    if (!enabled_) {
        return;
    }
    // Done before the breadcrumbs are copied below, so that this report already tells of the
    // failures.
    takeWriteFailures();
    ensureFolder();
    const Instant now = clock_->now();

    json::object keys;
    for (const auto& entry : keys_) {
        keys[toJsonString(entry.first)] = toJsonString(entry.second);
    }
    json::array crumbs;
    for (const auto& crumb : breadcrumbs_) {
        crumbs.push_back(json::object{{"at", toJsonString(crumb.first)}, {"line", toJsonString(crumb.second)}});
    }
    json::object out;
    out["recordedAt"] = toJsonString(now.toIso8601());
    out["fatal"] = record.fatal;
    out["error"] = toJsonString(clean(record.error));
    out["reason"] = toJsonString(clean(record.reason));
    out["stack"] = toJsonString(clean(record.stack));
    out["userId"] = toJsonString(userId_);
    out["customKeys"] = std::move(keys);
    out["breadcrumbs"] = std::move(crumbs);

    // The time first, so that names sort oldest first across runs; the
    // sequence keeps two records of one millisecond apart.
    const QString name = kReportPrefix + now.toQDateTime().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + u'-'
        + QStringLiteral("%1").arg(++sequence_, 6, 10, QLatin1Char('0')) + kReportSuffix;
    // The first record of a run ends in -000001.json. UTC keeps the names in order when local time
    // shifts.
    const QString path = QDir(folder_).filePath(name);
    QByteArray body = serializeJson(out);
    if (record.fatal) {
        // In order after the records already handed over.
        writer_.waitForDone();
        // The worker is idle now, so write and prune do not run beside its own. An error here goes
        // straight to the caller.
        write(path, body);
        prune();
        return;
    }
    // The captured this stays valid in the task because the destructor waits for the worker.
    writer_.start([this, path, body = std::move(body)] {
        try {
            write(path, body);
            prune();
        } catch (...) {
            // An exception must not leave the worker thread.
            const QString failure = describeException(std::current_exception());
            QMutexLocker lock(&failuresMutex_);
            writeFailures_.append(failure);
        }
    });
}

void LocalCrashReportService::write(const QString& path, const QByteArray& body)
{
    // A failed write leaves no half report under the final name: the file appears there only on
    // commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnlyFile) || file.write(body) < 0 || !file.commit()) {
        throw TelemetryError(QStringLiteral("Cannot write the crash report ") + QFileInfo(path).fileName() + QStringLiteral(": ") + file.errorString());
    }
}

void LocalCrashReportService::flush()
{
    // Waiting comes first, so that failures of the last records are taken too.
    writer_.waitForDone();
    takeWriteFailures();
}

QStringList LocalCrashReportService::reportFiles() const
{
    QStringList names = QDir(folder_).entryList({kReportPrefix + u'*' + kReportSuffix}, QDir::Files, QDir::Name);
    for (QString& name : names) {
        name = QDir(folder_).filePath(name);
    }
    return names;
}

void LocalCrashReportService::prune() const
{
    const QStringList files = reportFiles();
    // The oldest names come first. With 23 files and a limit of 20, the first three go; with fewer
    // than 20 the bound is negative and the loop does not run.
    for (qsizetype i = 0; i < files.size() - limits_.maxReports; ++i) {
        QFile::remove(files[i]);
    }
}

} // namespace tavelin

#include "platform/telemetry/local_crash_report_service.h"

#include "app/core/json.h"
#include "platform/telemetry/telemetry_json.h"

#include <QDir>
#include <QSaveFile>

namespace tavelin {
namespace {

const QString kReportPrefix = QStringLiteral("crash-");
const QString kReportSuffix = QStringLiteral(".json");

} // namespace

LocalCrashReportService::LocalCrashReportService(QString folder, std::shared_ptr<Clock> clock, Limits limits)
    : folder_(std::move(folder)), clock_(std::move(clock)), limits_(limits)
{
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
    breadcrumbs_.emplace_back(clock_->now().toIso8601(), clean(line));
    while (static_cast<int>(breadcrumbs_.size()) > limits_.maxBreadcrumbs) {
        breadcrumbs_.pop_front();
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
    if (!QDir().mkpath(folder_)) {
        throw TelemetryError(QStringLiteral("Cannot create the crash-reports folder ") + folder_);
    }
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
    QSaveFile file(QDir(folder_).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(serializeJson(out)) < 0 || !file.commit()) {
        throw TelemetryError(QStringLiteral("Cannot write the crash report ") + name + QStringLiteral(": ") + file.errorString());
    }
    prune();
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
    for (qsizetype i = 0; i < files.size() - limits_.maxReports; ++i) {
        QFile::remove(files[i]);
    }
}

} // namespace tavelin

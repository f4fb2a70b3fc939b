/*
 * Holds the process's one telemetry state: the folder set by a caller and, once made, the pair of
 * services. ensureTelemetry() prepares the folder on disk and fills the pair; telemetryServices()
 * only copies out what is there, so it gives nothing until that call has succeeded.
 */
#include "platform/telemetry/telemetry_runtime.h"

#include "app/core/clock.h"
#include "platform/telemetry/local_analytics_log.h"
#include "platform/telemetry/local_crash_report_service.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tavelin {
namespace {

struct Runtime {
    QString dataFolder;
    std::optional<TelemetryServices> services;
};

Runtime& runtime()
{
    static Runtime state;
    return state;
}

} // namespace

void setTelemetryDataFolder(const QString& folder)
{
    runtime().dataFolder = folder;
}

QString telemetryDataFolder()
{
    const QString& set = runtime().dataFolder;
    // Empty means not set, so setting an empty folder brings back the platform's location.
    return set.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : set;
}

QString crashReportsFolder()
{
    return QDir(telemetryDataFolder()).filePath(QStringLiteral("crash-reports"));
}

bool ensureTelemetry()
{
    Runtime& state = runtime();
    if (state.services) {
        return true;
    }
    const QString folder = crashReportsFolder();
    // The folder holds the user's reports and analytics: nobody else reads it.
    if (telemetryDataFolder().isEmpty() || !QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return false;
    }
    // The paths are handed over once: a later setTelemetryDataFolder() changes what
    // crashReportsFolder() answers, not what these two were given.
    state.services = TelemetryServices{
        std::make_shared<LocalCrashReportService>(folder, systemClock()),
        std::make_shared<LocalAnalyticsLog>(QDir(folder).filePath(QStringLiteral("analytics-events.jsonl")), systemClock()),
    };
    return true;
}

std::optional<TelemetryServices> telemetryServices()
{
    return runtime().services;
}

void resetTelemetryForTesting()
{
    runtime() = Runtime{};
}

} // namespace tavelin

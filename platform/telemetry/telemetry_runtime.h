#pragma once

#include "platform/telemetry/analytics_log_service.h"
#include "platform/telemetry/crash_report_service.h"

#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

// The process's telemetry services. Reports stay on this machine: crash
// records and the analytics log live in the application data folder's
// "crash-reports" folder.
struct TelemetryServices {
    std::shared_ptr<CrashReportService> crash;
    std::shared_ptr<AnalyticsLogService> analytics;
};

// The data folder telemetry writes under; the application data folder unless
// set before the first ensureTelemetry() (tests set their own).
void setTelemetryDataFolder(const QString& folder);
QString telemetryDataFolder();
QString crashReportsFolder();

// True once the services exist. Makes them on the first call that can create
// the crash-reports folder; when that fails the answer is false and a later
// call tries again.
bool ensureTelemetry();
// The services, or none before ensureTelemetry() has succeeded.
std::optional<TelemetryServices> telemetryServices();

// Forgets the services and the folder; for tests.
void resetTelemetryForTesting();

} // namespace tavelin

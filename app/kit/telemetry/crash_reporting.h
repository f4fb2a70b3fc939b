#pragma once

#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/crash_reporter.h"
#include "app/core/errors.h"

#include <QCoroTask>

#include <exception>
#include <memory>

namespace tavelin {

class CrashReportService;

// The reporter over our own crash-report service (platform/telemetry). No
// operation reaches its caller with a failure.
class TelemetryCrashReporter final : public CrashReporter {
public:
    TelemetryCrashReporter(std::shared_ptr<CrashReportService> service, std::shared_ptr<AppLogger> logger);

    void log(const QString& line) override;
    void setCustomKey(const QString& key, const QVariant& value) override;
    // A missing stack is replaced by the current one.
    void recordError(const QString& error, const QString& stack, const QString& reason, bool fatal = false) override;
    void setCollectionEnabled(bool enabled) override;
    void setUserIdentifier(const QString& id) override;

private:
    std::shared_ptr<CrashReportService> service_;
    std::shared_ptr<AppLogger> logger_;
};

// Takes the place of an error whose text held something to mask.
class RedactedError : public AppError {
public:
    using AppError::AppError;
};

// The error itself when its text has nothing to mask, otherwise a
// RedactedError carrying the masked text.
std::exception_ptr redactErrorForReport(std::exception_ptr error);

// Chooses the process's reporter: the no-op reporter while the crash service
// is unavailable; otherwise the telemetry reporter with collection set from the
// consent, the anonymous id as user id, and handlers for Qt errors (fatal),
// QML warnings (non-fatal, each text once, at most ten a minute), terminate
// and errors that escape detached tasks.
std::shared_ptr<CrashReporter> installCrashReporting(
    bool consent, std::shared_ptr<AppLogger> logger, const QString& anonymousId, std::shared_ptr<Clock> clock = systemClock());

// Start-up's crash set-up: consent, anonymous id and the service at once, then
// the reporter becomes the logger's crash sink and the one CrashReporter of the
// service container.
QCoro::Task<std::shared_ptr<CrashReporter>> setUpCrashReporting();

// Removes the handlers installCrashReporting() put in place; for tests.
void uninstallCrashReportingForTesting();

} // namespace tavelin

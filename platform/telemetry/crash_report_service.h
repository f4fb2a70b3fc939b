#pragma once

#include "app/core/errors.h"

#include <QString>

namespace tavelin {

// Raised when a telemetry record cannot be kept (the folder or file cannot be written).
class TelemetryError : public AppError {
public:
    using AppError::AppError;
};

// One error record: the error's text, where it happened and why it was recorded.
struct CrashErrorRecord {
    QString error;
    QString stack;
    QString reason;
    bool fatal = false;
};

// The crash-report service: breadcrumbs, custom keys, the user id and error
// records. While collection is off nothing is kept or written.
class CrashReportService {
public:
    virtual ~CrashReportService() = default;

    virtual void log(const QString& line) = 0;
    virtual void setCustomKey(const QString& key, const QString& value) = 0;
    virtual void setUserId(const QString& id) = 0;
    virtual void setCollectionEnabled(bool enabled) = 0;
    virtual bool isCollectionEnabled() const = 0;
    // Keeps the record together with the current keys, user id and
    // breadcrumbs. Throws TelemetryError when it cannot be written.
    virtual void recordError(const CrashErrorRecord& record) = 0;
};

} // namespace tavelin

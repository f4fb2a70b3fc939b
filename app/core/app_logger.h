#pragma once

#include "app/core/crash_reporter.h"
#include "app/core/type_name.h"

#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

// The one logger of the program. Lines never go to a console: each becomes a
// breadcrumb of the current crash sink, after redaction. Critical lines are
// also recorded as non-fatal errors.
class AppLogger {
public:
    static constexpr int kMaxErrorLength = 500;

    void logError(const QString& text, const std::optional<QString>& tag = std::nullopt) const;
    void logCritical(const QString& text, const QString& tag) const;
    void logIf(const QString& text, const std::optional<QString>& tag = std::nullopt, bool enabled = true) const;

    template <class Tag>
    void logError(const QString& text) const { logError(text, typeNameOf<Tag>()); }
    template <class Tag>
    void logCritical(const QString& text) const { logCritical(text, typeNameOf<Tag>()); }

    // The formatted line, as handed to the crash sink.
    static QString formatErrorLine(const QString& text, const std::optional<QString>& tag);
    static QString formatCriticalLine(const QString& text, const QString& tag);
};

// The process-wide slot that receives log lines. It starts as the no-op
// reporter, so lines logged before crash reporting is set up go nowhere.
std::shared_ptr<CrashReporter> crashSink();
void setCrashSink(std::shared_ptr<CrashReporter> reporter);

} // namespace tavelin

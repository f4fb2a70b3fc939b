/*
 * Builds error and critical lines and passes them to one crash sink shared by the whole process.
 * The message text is redacted on the way into a line; the tag is added as given.
 */
#include "app/core/app_logger.h"

#include "app/core/redaction.h"

namespace tavelin {
namespace {

// Created on first use and never left null, so callers can use the sink without a check;
// setCrashSink keeps this by putting a no-op reporter in place of null.
std::shared_ptr<CrashReporter>& sinkSlot()
{
    static std::shared_ptr<CrashReporter> slot = std::make_shared<NoopCrashReporter>();
    return slot;
}

QString tagPart(const std::optional<QString>& tag)
{
    return tag ? QStringLiteral(" [@") + *tag + u']' : QString();
}

} // namespace

std::shared_ptr<CrashReporter> crashSink() { return sinkSlot(); }

void setCrashSink(std::shared_ptr<CrashReporter> reporter)
{
    sinkSlot() = reporter ? std::move(reporter) : std::make_shared<NoopCrashReporter>();
}

QString AppLogger::formatErrorLine(const QString& text, const std::optional<QString>& tag)
{
    // Redact before cutting: a cut could split a sensitive value so that it is no longer
    // recognised.
    QString body = redactSensitiveText(text);
    if (body.size() > kMaxErrorLength) {
        body = body.left(kMaxErrorLength) + QStringLiteral("...");
    }
    return QStringLiteral("[error]") + tagPart(tag) + u' ' + body;
}

// Unlike an error line, this one is not shortened.
QString AppLogger::formatCriticalLine(const QString& text, const QString& tag)
{
    return QStringLiteral("[critical]") + tagPart(tag) + u' ' + redactSensitiveText(text);
}

void AppLogger::logError(const QString& text, const std::optional<QString>& tag) const
{
    crashSink()->log(formatErrorLine(text, tag));
}

void AppLogger::logCritical(const QString& text, const QString& tag) const
{
    const QString line = formatCriticalLine(text, tag);
    // Held once so that both calls reach the same reporter even if the sink is replaced in
    // between.
    const auto sink = crashSink();
    sink->log(line);
    sink->recordError(line, currentStackTrace(), QStringLiteral("critical"), false);
}

void AppLogger::logIf(const QString& text, const std::optional<QString>& tag, bool enabled) const
{
    if (enabled) {
        logError(text, tag);
    }
}

} // namespace tavelin

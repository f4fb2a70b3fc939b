#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace tavelin {

// Where log lines, context keys and error records go. None of the operations
// throws to its caller.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;

    // A breadcrumb: one log line.
    virtual void log(const QString& line) = 0;
    virtual void setCustomKey(const QString& key, const QVariant& value) = 0;
    // An error record; fatal for crashes and errors nobody handled.
    virtual void recordError(const QString& error, const QString& stack, const QString& reason, bool fatal = false) = 0;
    virtual void setCollectionEnabled(bool enabled) = 0;
    virtual void setUserIdentifier(const QString& id) = 0;
};

// Stands in while crash reporting is not set up, or when the crash service is
// unavailable: every operation does nothing.
class NoopCrashReporter final : public CrashReporter {
public:
    void log(const QString&) override {}
    void setCustomKey(const QString&, const QVariant&) override {}
    void recordError(const QString&, const QString&, const QString&, bool) override {}
    void setCollectionEnabled(bool) override {}
    void setUserIdentifier(const QString&) override {}
};

// The current stack as text, for error records.
QString currentStackTrace();

} // namespace tavelin

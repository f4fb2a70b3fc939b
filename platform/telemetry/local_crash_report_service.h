#pragma once

#include "app/core/clock.h"
#include "platform/telemetry/crash_report_service.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QThreadPool>

#include <deque>
#include <memory>

namespace tavelin {

// Crash reports kept on this machine: one JSON file per error record in a
// folder of its own, readable only by the user, the oldest files deleted
// beyond a fixed count. Every text is redacted before it is kept, so no record
// holds a credential, token or e-mail address even when a caller forgot to
// mask it.
//
// A record is put together on the caller's thread; non-fatal records are
// written by a worker of their own, one after the other, so that a burst of
// them never holds up the interface. A fatal record is written before
// recordError returns, since the process may end right after it.
class LocalCrashReportService final : public CrashReportService {
public:
    struct Limits {
        int maxBreadcrumbs = 100;
        int maxReports = 20;
        qsizetype maxTextLength = 16000;
    };

    LocalCrashReportService(QString folder, std::shared_ptr<Clock> clock, Limits limits);
    LocalCrashReportService(QString folder, std::shared_ptr<Clock> clock)
        : LocalCrashReportService(std::move(folder), std::move(clock), Limits{}) {}
    ~LocalCrashReportService() override;

    void log(const QString& line) override;
    void setCustomKey(const QString& key, const QString& value) override;
    void setUserId(const QString& id) override;
    void setCollectionEnabled(bool enabled) override;
    bool isCollectionEnabled() const override { return enabled_; }
    // Throws TelemetryError when the folder cannot be made, or when a fatal
    // record cannot be written. A non-fatal record that the worker fails to
    // write becomes a breadcrumb of the next record.
    void recordError(const CrashErrorRecord& record) override;

    // Waits until every record handed over so far is written.
    void flush();

    const QString& folder() const { return folder_; }
    // The report files, oldest first.
    QStringList reportFiles() const;

private:
    QString clean(const QString& text) const;
    void addBreadcrumb(const QString& line);
    void takeWriteFailures();
    void ensureFolder() const;
    // Runs on the worker for non-fatal records.
    void write(const QString& path, const QByteArray& body);
    void prune() const;

    QString folder_;
    std::shared_ptr<Clock> clock_;
    Limits limits_;
    bool enabled_ = true;
    QString userId_;
    QList<QPair<QString, QString>> keys_;
    std::deque<QPair<QString, QString>> breadcrumbs_; // time, line
    quint64 sequence_ = 0;

    QMutex failuresMutex_;
    QStringList writeFailures_;
    // Last, so that it is destroyed first: its destructor waits for the
    // records still being written, which use the members above.
    QThreadPool writer_;
};

} // namespace tavelin

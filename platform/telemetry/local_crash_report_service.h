#pragma once

#include "app/core/clock.h"
#include "platform/telemetry/crash_report_service.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <deque>
#include <memory>

namespace tavelin {

// Crash reports kept on this machine: one JSON file per error record in a
// folder of its own, the oldest files deleted beyond a fixed count. Every text
// is redacted before it is kept, so no record holds a credential, token or
// e-mail address even when a caller forgot to mask it.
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

    void log(const QString& line) override;
    void setCustomKey(const QString& key, const QString& value) override;
    void setUserId(const QString& id) override;
    void setCollectionEnabled(bool enabled) override;
    bool isCollectionEnabled() const override { return enabled_; }
    void recordError(const CrashErrorRecord& record) override;

    const QString& folder() const { return folder_; }
    // The report files, oldest first.
    QStringList reportFiles() const;

private:
    QString clean(const QString& text) const;
    void prune() const;

    QString folder_;
    std::shared_ptr<Clock> clock_;
    Limits limits_;
    bool enabled_ = true;
    QString userId_;
    QList<QPair<QString, QString>> keys_;
    std::deque<QPair<QString, QString>> breadcrumbs_; // time, line
    quint64 sequence_ = 0;
};

} // namespace tavelin

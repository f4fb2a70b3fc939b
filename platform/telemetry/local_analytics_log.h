#pragma once

#include "app/core/clock.h"
#include "platform/telemetry/analytics_log_service.h"

#include <QList>
#include <QPair>

#include <memory>

namespace tavelin {

// Analytics kept on this machine: one JSON line per event or screen view in a
// log file, readable only by the user, that never grows past a fixed size (the
// oldest lines go first). Text values are redacted and cut before they are
// written; a line that would still take more than a quarter of the log is
// dropped with a TelemetryError, so that one huge event never pushes out the
// whole history.
class LocalAnalyticsLog final : public AnalyticsLogService {
public:
    struct Limits {
        qint64 maxBytes = 512 * 1024;
    };

    LocalAnalyticsLog(QString filePath, std::shared_ptr<Clock> clock, Limits limits);
    LocalAnalyticsLog(QString filePath, std::shared_ptr<Clock> clock)
        : LocalAnalyticsLog(std::move(filePath), std::move(clock), Limits{}) {}

    void logEvent(const QString& name, const QVariantMap& parameters) override;
    void logScreenView(const QString& screenName) override;
    void setUserId(const QString& id) override { userId_ = id; }
    void setUserProperty(const QString& name, const QString& value) override;
    void setCollectionEnabled(bool enabled) override { enabled_ = enabled; }
    bool isCollectionEnabled() const override { return enabled_; }

    const QString& filePath() const { return filePath_; }

private:
    void append(const QString& kind, const QString& name, const QVariantMap* parameters);
    void trim();
    qint64 maxLineBytes() const { return limits_.maxBytes / 4; }

    QString filePath_;
    std::shared_ptr<Clock> clock_;
    Limits limits_;
    bool enabled_ = true;
    QString userId_;
    QList<QPair<QString, QString>> properties_;
};

} // namespace tavelin

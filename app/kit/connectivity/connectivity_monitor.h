#pragma once

#include "app/core/scheduler.h"
#include "app/kit/connectivity/link_source.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include <QCoroTask>
#endif
#include <QObject>

#include <memory>

namespace tavelin {

class ReachabilityProbe;

// Whether the app is online: some network link exists and the Tavelin
// service answers. While a link exists and the service does not answer, it
// checks again every 15 s. Overlapping checks are allowed; the newest one
// wins, and an overtaken check publishes nothing.
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr Milliseconds kRetryDelay{15000};

    ConnectivityMonitor(std::shared_ptr<ReachabilityProbe> probe, std::shared_ptr<LinkSource> links,
        std::shared_ptr<Scheduler> scheduler = systemScheduler(), Milliseconds retryDelay = kRetryDelay, QObject* parent = nullptr);
    ~ConnectivityMonitor() override;

    // One check; never fails.
    QCoro::Task<> recheck();

    bool isOnline() const { return online_; }
    int generation() const { return generation_; }
    bool hasPendingRetry() const { return retryTimer_ != nullptr; }
    // Ends the stream of changes: nothing more is announced.
    void closeChanges() { changesClosed_ = true; }

Q_SIGNALS:
    // Every change of the online flag.
    void onlineChanged(bool online);

private:
    void onLinksChanged(const QList<LinkKind>& links);

    std::shared_ptr<ReachabilityProbe> probe_;
    std::shared_ptr<LinkSource> links_;
    std::shared_ptr<Scheduler> scheduler_;
    Milliseconds retryDelay_;
    bool online_ = true;
    int generation_ = 0;
    std::unique_ptr<TimerHandle> retryTimer_;
    std::optional<QList<LinkKind>> lastLinks_;
    bool changesClosed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin

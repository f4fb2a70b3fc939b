/*
 * Decides whether the service can be reached by combining the network links with a probe. Link
 * changes, outside calls and the retry timer all lead to recheck(), which may overlap with itself
 * while a probe is awaited. A generation counter lets only the newest check store its result and
 * signal a change.
 */
#include "app/kit/connectivity/connectivity_monitor.h"

#include "app/core/app_logger.h"
#include "app/core/detached_task.h"
#include "app/kit/connectivity/reachability_probe.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("ConnectivityMonitor");

} // namespace

ConnectivityMonitor::ConnectivityMonitor(std::shared_ptr<ReachabilityProbe> probe, std::shared_ptr<LinkSource> links,
    std::shared_ptr<Scheduler> scheduler, Milliseconds retryDelay, QObject* parent)
    : QObject(parent), probe_(std::move(probe)), links_(std::move(links)), scheduler_(std::move(scheduler)), retryDelay_(retryDelay)
{
    connect(links_.get(), &LinkSource::linksChanged, this, &ConnectivityMonitor::onLinksChanged);
}

ConnectivityMonitor::~ConnectivityMonitor()
{
    alive_.reset();
}

void ConnectivityMonitor::onLinksChanged(const QList<LinkKind>& links)
{
    // A repeated report of the same links starts no new probe.
    if (lastLinks_ && *lastLinks_ == links) return;
    lastLinks_ = links;
    startDetached(recheck());
}

QCoro::Task<> ConnectivityMonitor::recheck()
{
    const int generation = ++generation_;
    retryTimer_.reset();
    std::weak_ptr<bool> alive = alive_;
    QList<LinkKind> links;
    try {
        links = links_->currentLinks();
    } catch (...) {
        // Without an answer about the links this check does not complete.
        AppLogger().logError(QStringLiteral("Reading the network links failed: ") + describeException(std::current_exception()), kTag);
        // The last known flag stays and no retry is scheduled.
        co_return;
    }
    const bool linked = hasLink(links);
    bool reachable = false;
    if (linked) {
        try {
            reachable = co_await probe_->call();
        } catch (...) {
            reachable = false;
        }
    }
    // The monitor may be gone after the wait, so alive is tested before generation_ is touched. If
    // check 4 is still waiting when check 5 starts, 4 no longer matches and its answer is dropped.
    if (alive.expired() || generation != generation_) co_return;
    if (reachable != online_) {
        online_ = reachable;
        if (!changesClosed_) Q_EMIT onlineChanged(online_);
    }
    // Retries only while a link exists; without one, a link change triggers the next check.
    if (!reachable && linked) {
        retryTimer_ = scheduler_->singleShot(retryDelay_, [this] { startDetached(recheck()); });
    }
}

} // namespace tavelin

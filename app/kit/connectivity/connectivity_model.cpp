/*
 * Mirrors the monitor's online flag into observable state. The monitor reports only changes, and
 * both sides must therefore start from the same value.
 */
#include "app/kit/connectivity/connectivity_model.h"

#include "app/core/detached_task.h"
#include "app/kit/connectivity/connectivity_monitor.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"

namespace tavelin {

ConnectivityModel::ConnectivityModel(std::shared_ptr<ConnectivityMonitor> monitor, std::shared_ptr<AppLifecycleObserver> lifecycle, QObject* parent)
    : StateHolder(ConnectivityState{}, parent), monitor_(std::move(monitor)), lifecycle_(std::move(lifecycle))
{
    changes_ = connect(monitor_.get(), &ConnectivityMonitor::onlineChanged, this,
        [this](bool online) { emitIfOpen(*this, ConnectivityState{online}); });
    // The observer may be null; then returning to the foreground starts no check.
    if (lifecycle_) {
        resumeHook_ = connect(lifecycle_.get(), &AppLifecycleObserver::foregroundChanged, this, [this](bool foreground) {
            if (foreground) startDetached(monitor_->recheck());
        });
    }
    // Started after the connections, so a change it finds reaches the state.
    startDetached(monitor_->recheck());
}

void ConnectivityModel::close()
{
    // Cuts the signals before the state closes. Disconnecting a hook that was never made does
    // nothing.
    QObject::disconnect(changes_);
    QObject::disconnect(resumeHook_);
    StateHolder::close();
}

} // namespace tavelin

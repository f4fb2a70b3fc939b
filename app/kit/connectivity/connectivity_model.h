#pragma once

#include "app/core/state_holder.h"

#include <QMetaObject>

#include <memory>

namespace tavelin {

class AppLifecycleObserver;
class ConnectivityMonitor;

struct ConnectivityState {
    bool isOnline = true;
    bool operator==(const ConnectivityState&) const = default;
};

// The app-wide online flag for the screens. It starts online and checks at
// once, again on every return to the foreground.
class ConnectivityModel final : public StateHolder<ConnectivityState> {
    Q_OBJECT
public:
    ConnectivityModel(std::shared_ptr<ConnectivityMonitor> monitor, std::shared_ptr<AppLifecycleObserver> lifecycle, QObject* parent = nullptr);

    bool isOnline() const { return state().isOnline; }
    void close() override;

private:
    std::shared_ptr<ConnectivityMonitor> monitor_;
    std::shared_ptr<AppLifecycleObserver> lifecycle_;
    QMetaObject::Connection changes_;
    QMetaObject::Connection resumeHook_;
};

} // namespace tavelin

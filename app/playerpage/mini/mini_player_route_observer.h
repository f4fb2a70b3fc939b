#pragma once

#include "app/kit/navigation/navigator_observer.h"

#include <QObject>

#include <memory>

namespace tavelin {

class MiniPlayerService;

// A route taken off the navigator (a new root, a removal from the middle)
// ends what the mini player keeps playing; a pop does not. It acts on the
// next turn of the event loop, once the navigator has settled.
class MiniPlayerRouteObserver final : public QObject, public NavigatorObserver {
    Q_OBJECT
public:
    explicit MiniPlayerRouteObserver(std::shared_ptr<MiniPlayerService> service, QObject* parent = nullptr);

    void didPush(const RouteInfo&, const std::optional<RouteInfo>&) override {}
    void didPop(const RouteInfo&, const std::optional<RouteInfo>&) override {}
    void didReplace(const RouteInfo&, const RouteInfo&) override {}
    void didRemove(const RouteInfo& route, const std::optional<RouteInfo>& previous) override;

private:
    std::shared_ptr<MiniPlayerService> service_;
};

} // namespace tavelin

/*
 * Dismisses the minimised player after the navigator reports a removed route.
 */
#include "app/playerpage/mini/mini_player_route_observer.h"

#include "app/core/detached_task.h"
#include "app/playerpage/mini/mini_player_service.h"

#include <QMetaObject>

namespace tavelin {

MiniPlayerRouteObserver::MiniPlayerRouteObserver(std::shared_ptr<MiniPlayerService> service, QObject* parent)
    : QObject(parent), service_(std::move(service))
{
}

void MiniPlayerRouteObserver::didRemove(const RouteInfo&, const std::optional<RouteInfo>&)
{
    QMetaObject::invokeMethod(this, [service = service_] {
        // Asked when the queued call runs, as the mini player may have emptied meanwhile; the
        // captured pointer keeps the service alive until then.
        if (service->isMinimised()) startDetached(service->dismiss());
    }, Qt::QueuedConnection);
}

} // namespace tavelin

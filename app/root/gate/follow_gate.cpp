/*
 * Moves the navigator to the gate page when the configuration starts to block, and away from it
 * when the block ends. It acts on changes of the blocking flag alone; leaving needs an
 * asynchronous look-up of the route, after which the situation is checked again.
 */
#include "app/root/gate/follow_gate.h"

#include "app/core/detached_task.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/navigation/route_entry.h"
#include "app/root/initial_route.h"

namespace tavelin {

GateFollower::GateFollower(std::shared_ptr<AppGateModel> gate, NavigationService& navigation, std::shared_ptr<InitialRouteResolver> resolver,
    QObject* parent)
    : QObject(parent), gate_(std::move(gate)), navigation_(navigation), resolver_(std::move(resolver)), wasBlocking_(isGateBlocking(gate_->state()))
{
    connect(gate_.get(), &StateHolderBase::stateChanged, this, [this] {
        const bool blocking = isGateBlocking(gate_->state());
        // Other state changes, such as a new text during maintenance, cause no navigation.
        if (blocking == wasBlocking_) return;
        wasBlocking_ = blocking;
        startDetached(followGate(blocking));
    });
}

GateFollower::~GateFollower()
{
    // Tells a followGate() still waiting for its route that the follower is gone.
    alive_.reset();
}

QCoro::Task<> GateFollower::followGate(bool blocking)
{
    const std::optional<QString> top = navigation_.topRouteName();
    // No navigator yet: the start-up decision covers the first screen.
    if (!top) co_return;
    if (blocking) {
        if (*top != kAppGateRoute) navigation_.goAsRootRoute(kAppGateRoute, true);
        co_return;
    }
    // A user who is not on the gate page keeps the current page when the block ends.
    if (*top != kAppGateRoute) co_return;
    std::weak_ptr<bool> alive = alive_;
    const QString route = co_await resolver_->resolveInitialRoute();
    // The configuration may have turned again, or the user moved on, while
    // the session and accounts were read.
    if (alive.expired() || isGateBlocking(gate_->state()) || navigation_.topRouteName() != kAppGateRoute) co_return;
    // The resolver may itself answer with the gate route, which is already on top.
    if (route != kAppGateRoute) navigation_.goAsRootRoute(route, true);
}

RouteEntry appGateRouteEntry()
{
    return appRoute(kAppGateRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Root/gate/qml/AppGatePage.qml")));
}

} // namespace tavelin

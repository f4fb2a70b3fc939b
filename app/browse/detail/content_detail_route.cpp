/*
 * Builds the route entry by pairing the controller's route name with the wide page's address and a
 * factory for the controller.
 */
#include "app/browse/detail/content_detail_route.h"

#include "app/browse/detail/content_details_controller.h"

namespace tavelin {

RouteEntry contentDetailRouteEntry()
{
    return appRoute(ContentDetailsController::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Browse/detail/qml/ContentDetailWidePage.qml")),
        [] { return std::make_unique<ContentDetailsController>(); });
}

} // namespace tavelin

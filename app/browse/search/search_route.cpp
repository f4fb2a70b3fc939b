/*
 * Ties the search controller's route name to its QML page and to a factory that returns a new
 * controller per call.
 */
#include "app/browse/search/search_route.h"

#include "app/browse/search/search_controller.h"

namespace tavelin {

RouteEntry searchRouteEntry()
{
    return appRoute(SearchController::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Browse/search/qml/SearchPage.qml")),
        [] { return std::make_unique<SearchController>(); });
}

} // namespace tavelin

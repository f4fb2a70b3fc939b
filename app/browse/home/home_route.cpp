/*
 * Ties the home route's name to its QML page and a factory making a new controller.
 */
#include "app/browse/home/home_route.h"

#include "app/browse/home/home_controller.h"

namespace tavelin {

RouteEntry homeRoute()
{
    return appRoute(HomeController::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Browse/home/qml/HomePage.qml")),
        [] { return std::make_unique<HomeController>(); });
}

} // namespace tavelin

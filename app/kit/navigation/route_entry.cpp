/*
 * Makes the entries of the route table and checks the arguments when a page is built. appRoute
 * copies the required record's name from a fixed table into the entry, and checkArguments later
 * decides by that entry alone. Route names are compared exactly, so appRoute needs them without a
 * leading slash.
 */
#include "app/kit/navigation/route_entry.h"

#include "app/core/flavor_config.h"
#include "app/kit/pages/screen_controller.h"

#include <QHash>

namespace tavelin {
namespace {

// The routes whose page needs an argument record, and the record's name.
const QHash<QString, QString>& requiredArguments()
{
    // Built on first use, so appRoute can also run while static objects are being initialised.
    static const QHash<QString, QString> table = {
        {QStringLiteral("content-detail"), QStringLiteral("ContentDetailParams")},
        {QStringLiteral("search"), QStringLiteral("SearchPageParams")},
        {QStringLiteral("favorites"), QStringLiteral("FavoritesPageParams")},
        {QStringLiteral("support-thread"), QStringLiteral("SupportThreadParams")},
        {QStringLiteral("player"), QStringLiteral("PlayerPageParams")},
    };
    return table;
}

} // namespace

void RouteEntry::checkArguments(const QVariant& arguments) const
{
    // Only presence is checked, not the type of the record. goAsRoot passes an invalid QVariant,
    // so "search" as root throws here.
    if (requiredArgument && (!arguments.isValid() || arguments.isNull())) {
        throw RouteArgumentError(*requiredArgument + QStringLiteral(" required for ") + name + QStringLiteral(" route"));
    }
}

RouteEntry appRoute(const QString& name, const QUrl& page, std::function<std::shared_ptr<ScreenController>()> createController)
{
    RouteEntry entry;
    entry.name = name;
    entry.page = page;
    entry.createController = std::move(createController);
    if (const auto it = requiredArguments().constFind(name); it != requiredArguments().constEnd()) {
        entry.requiredArgument = *it;
    }
    if (name == QStringLiteral("player")) {
        entry.transitionMs = RouteEntry::kPlayerTransitionMs;
        entry.reverseTransitionMs = RouteEntry::kPlayerTransitionMs;
    }
    return entry;
}

QString normalizeRouteName(const QString& name)
{
    // "/search" becomes "search", a lone "/" stays, and "//search" loses only one slash.
    return name.size() >= 2 && name.startsWith(u'/') ? name.mid(1) : name;
}

bool isWideLayout()
{
    return FlavorConfig::isDesktop();
}

} // namespace tavelin

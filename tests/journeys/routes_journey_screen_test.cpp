#include "app/browse/content/favorites_page_params.h"
#include "app/browse/detail/content_detail_params.h"
#include "app/browse/detail/content_details_controller.h"
#include "app/browse/search/search_page_params.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/helpdesk/thread/support_thread_controller.h"
#include "app/helpdesk/tickets/support_use_cases.h"
#include "app/composition/app_routes.h"
#include "app/core/detached_task.h"
#include "app/core/service_locator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/navigation/navigator_observer.h"
#include "app/player/engine/player_page_params.h"
#include "app/providers/accounts/account_use_cases.h"
#include "tests/journeys/journey_fixture.h"
#include "tests/support/run_task.h"

#include <QHash>

#include <functional>

namespace tavelin::testing {
namespace {

// The names of the routes the navigator pushed or put in place, in order.
class PushedRoutes final : public NavigatorObserver {
public:
    void didPush(const RouteInfo& route, const std::optional<RouteInfo>&) override { names.append(route.name.value_or(QString())); }
    void didPop(const RouteInfo&, const std::optional<RouteInfo>&) override {}
    void didReplace(const RouteInfo& newRoute, const RouteInfo&) override { names.append(newRoute.name.value_or(QString())); }
    void didRemove(const RouteInfo&, const std::optional<RouteInfo>&) override {}
    QStringList names;
};

// Every route of the program's table, pushed once over home with the
// arguments its openers pass, opens in the real composition: no page asks
// for a service nobody registered, none fails to load, each one is shown.
TEST_F(JourneyScreenTest, EveryRouteOfTheProgramOpensItsPage)
{
    journey = 20;
    ASSERT_EQ(startProgram(), QStringLiteral("login"));
    ASSERT_NO_FATAL_FAILURE(openHomeOnTheSamplePanelAsTheDemoUser());

    ServiceLocator& locator = ServiceLocator::instance();
    const Result<SelectedAccount> selected = runTask(locator.get<GetSelectedAccount>()->execute());
    ASSERT_TRUE(selected.isSuccess() && selected.value()->account.has_value());
    // The catalogue as home keeps it, once its films are written.
    CatalogSnapshot snapshot;
    ASSERT_TRUE(waitUntil([&] {
        const Result<CatalogSnapshot> cached = runTask(locator.get<GetCachedCatalogUseCase>()->call(selected.value()->account->endpoint()));
        if (cached.isSuccess()) snapshot = *cached.value();
        return !snapshot.movies.isEmpty();
    }, kPatience));
    const Movie film = snapshot.movies.first();

    // A ticket of the user's, for the conversation page to show.
    const Result<CreateSupportTicketResult> opened = runTask(locator.get<OpenSupportTicket>()->call(
        OpenSupportTicketParams{QStringLiteral("The guide is empty"), SupportTicketType::request, QStringLiteral("Since this morning.")}));
    ASSERT_TRUE(opened.isSuccess() && opened.value()->ticket.has_value());
    const SupportTicket ticket = *opened.value()->ticket;

    // What the program's own openers hand each route that needs arguments.
    const QHash<QString, std::function<QVariant()>> arguments = {
        {QStringLiteral("content-detail"), [&] { return QVariant::fromValue(ContentDetailParams::of(CatalogItem(film), snapshot)); }},
        {QStringLiteral("favorites"), [&] { return QVariant::fromValue(FavoritesPageParams{snapshot}); }},
        {QStringLiteral("search"), [&] { return QVariant::fromValue(SearchPageParams{0, snapshot}); }},
        {QStringLiteral("support-thread"), [&] { return QVariant::fromValue(SupportThreadParams{ticket.id, ticket.subject}); }},
        {QStringLiteral("player"), [&] {
             PlayerPageParams params;
             params.contentType = QStringLiteral("movie");
             params.queue = {queueItemOfMovie(film)};
             params.collectionTitle = film.name;
             return QVariant::fromValue(params);
         }},
    };

    std::shared_ptr<NavigationService> navigation = locator.get<NavigationService>();
    PushedRoutes pushed;
    navigation->addObserver(&pushed);
    for (const RouteEntry& entry : appRouteTable()) {
        SCOPED_TRACE(entry.name.toStdString());
        if (entry.requiredArgument && !arguments.contains(entry.name)) {
            ADD_FAILURE() << "the route takes " << entry.requiredArgument->toStdString() << ": give it here what its openers pass";
            continue;
        }
        pushed.names.clear();
        const qsizetype errorsBefore = programErrors->size();
        startDetached(navigation->push(entry.name, arguments.contains(entry.name) ? arguments.value(entry.name)() : QVariant(), true));
        // Some pages move on by themselves (the gate to home): the push is
        // what shows that the page was built.
        EXPECT_TRUE(waitUntil([&] { return pushed.names.contains(entry.name); }, kPatience)) << "shown: " << pushed.names.join(u',').toStdString();
        if (route() == entry.name) step(entry.name);
        const QStringList errors = programErrors->mid(errorsBefore);
        EXPECT_TRUE(errors.filter(QStringLiteral("no registration")).isEmpty()) << errors.join(u'\n').toStdString();
        startDetached(navigation->goAsRoot(QStringLiteral("home"), true));
        EXPECT_TRUE(waitUntil([&] { return routes() == QStringList{QStringLiteral("home")}; }, kPatience)) << routes().join(u',').toStdString();
    }
    navigation->removeObserver(&pushed);
}

} // namespace
} // namespace tavelin::testing

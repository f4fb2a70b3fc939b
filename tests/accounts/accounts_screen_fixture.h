#pragma once

#include "app/accounts/accounts_screen.h"
#include "app/core/service_locator.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "app/kit/pages/page_marker_service.h"
#include "tests/accounts/accounts_world.h"
#include "tests/support/end_running_requests.h"
#include "tests/support/stand_in_route.h"

#include <QList>
#include <QPair>

namespace tavelin::testing {

// The accounts routes in the container as the app has them, over an
// AccountsWorld, with stand-in pages for where they lead (of the routes
// the program has).
class AccountsScreenFixture {
public:
    struct Snack {
        QString text;
        QString tone;
    };
    struct Dialog {
        int id = 0;
        QVariantMap properties;
    };

    explicit AccountsScreenFixture(const QUrl& stubPage = QUrl(QStringLiteral("qrc:/test/stub")))
    {
        ServiceLocator& locator = ServiceLocator::instance();
        locator.reset();
        locator.registerLazySingleton<PageMarkerService>([] { return std::make_shared<PageMarkerService>(); });
        locator.registerSingleton<AppLogger>(world.logger);
        locator.registerSingleton<AppLifecycleObserver>(lifecycle);
        locator.registerSingleton<DialogService>(dialogs);
        locator.registerSingleton<NavigationService>(navigation);
        locator.registerSingleton<Translator>(world.translator);
        locator.registerSingleton<PanelInfoController>(world.panelInfo);
        locator.registerSingleton<SessionSignOut>(signOut);
        locator.registerFactory<AccountsController>([this] { return world.makeController(); });
        registerRecordReader<CachedAccount>(locator);

        RouteTable routes{accountManagementRoute(), addAccountRoute()};
        for (const char* name : {"home", "login"}) routes.append(standInRoute(QString::fromLatin1(name), stubPage));
        navigation->registerRoutes(routes);
        QObject::connect(dialogs.get(), &DialogService::dialogRequested, [this](int id, const QUrl&, const QVariantMap& properties) {
            openDialogs.append(Dialog{id, properties});
        });
    }
    ~AccountsScreenFixture()
    {
        // The page lets its sign-out run on; one still on its way ends while
        // the service is there, or its frames would wait for good.
        waitUntil([this] { return signOut->idle(); });
        // So do the panel details and checks still loading.
        endRunningRequests();
        ServiceLocator::instance().reset();
    }

    // The screen of the page on top, started as the view would (without a window).
    AccountsScreen* startTop()
    {
        PageLifecycleHost* page = navigation->topPage();
        if (!page) return nullptr;
        if (!page->isStarted()) page->start(nullptr);
        return follow(qobject_cast<AccountsScreen*>(page->controller()));
    }
    AccountsScreen* follow(AccountsScreen* screen)
    {
        if (!screen) return nullptr;
        QObject::connect(screen, &AccountsScreen::snackRequested, [this](const QString& text, const QString& tone) { snacks.append({text, tone}); });
        return screen;
    }
    // Lets a page's pop go by, so that the next navigation is not held back.
    void settleNavigation() { scheduler->advance(Milliseconds(1000)); }

    bool loaded(AccountsScreen* screen) const { return waitUntil([&] { return screen->status() == QStringLiteral("loaded"); }); }
    void answerDialog(const QVariant& value) { dialogs->close(openDialogs.takeLast().id, value); }

    AccountsWorld world;
    std::shared_ptr<ManualScheduler> scheduler = world.scheduler;
    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<DialogService> dialogs = std::make_shared<DialogService>(nullptr);
    std::shared_ptr<NavigationService> navigation = std::make_shared<NavigationService>(world.logger, lifecycle, world.clock, scheduler);
    std::shared_ptr<AccountsWorld::RecordingSignOut> signOut = std::make_shared<AccountsWorld::RecordingSignOut>(world.client);
    QList<Snack> snacks;
    QList<Dialog> openDialogs;
};

} // namespace tavelin::testing

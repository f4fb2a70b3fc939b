/*
 * Gives a test a freshly filled service locator and a navigation service whose clock and scheduler
 * the test drives itself. Each route builds a controller that appends its hook names to one
 * journal, so a test can navigate, start the top page and compare the order of the entries. The
 * locator is a single global, so only one fixture should be alive at a time: building or
 * destroying a second one resets what the first registered.
 */
#pragma once

#include "app/core/app_logger.h"
#include "app/core/service_locator.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "app/kit/pages/page_marker_service.h"
#include "app/kit/pages/screen_controller.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_crash_reporter.h"

#include <QStringList>

#include <memory>

namespace tavelin::testing {

// A controller that writes down its hooks, in order, into a shared journal.
class JournalController : public ScreenController {
    Q_OBJECT
public:
    explicit JournalController(std::shared_ptr<QStringList> journal, QObject* parent = nullptr)
        : ScreenController(parent), journal_(std::move(journal)) {}
    void onStart() override
    {
        ScreenController::onStart();
        journal_->append(QStringLiteral("onStart"));
    }
    void onResume() override { journal_->append(QStringLiteral("onResume")); }
    void onClose() override { journal_->append(QStringLiteral("onClose")); }
    // Writes its entry before the base class stops, the mirror of onStart, which lets the base
    // start first.
    void onStop() override
    {
        journal_->append(QStringLiteral("onStop"));
        ScreenController::onStop();
    }

private:
    std::shared_ptr<QStringList> journal_;
};

// A second controller type, so that two kinds of page exist.
class OtherController : public JournalController {
    Q_OBJECT
public:
    using JournalController::JournalController;
};

// The container and a navigation service on manual time, with routes whose
// pages record their controllers' hooks.
class ShellFixture {
public:
    ShellFixture()
    {
        ServiceLocator& locator = ServiceLocator::instance();
        // Must come before the registrations, because the locator outlives each test and could
        // still hold an earlier one's services.
        locator.reset();
        locator.registerLazySingleton<PageMarkerService>([] { return std::make_shared<PageMarkerService>(); });
        locator.registerSingleton<AppLogger>(logger);
        locator.registerSingleton<AppLifecycleObserver>(lifecycle);
        locator.registerSingleton<DialogService>(dialogs);
        locator.registerSingleton<NavigationService>(navigation);
        navigation->registerRoutes({
            route(QStringLiteral("home")),
            route(QStringLiteral("account-management")),
            route(QStringLiteral("add-account")),
            route(QStringLiteral("login")),
            route(QStringLiteral("app-gate")),
            route(QStringLiteral("search"), true),
            route(QStringLiteral("player")),
        });
    }
    // The body runs before the members are destroyed, so the services are still held here while
    // the locator is reset.
    ~ShellFixture() { ServiceLocator::instance().reset(); }

    RouteEntry route(const QString& name, bool other = false)
    {
        // The factory captures this copy of the pointer and not the fixture, so it shares
        // ownership of the journal.
        auto journal = this->journal;
        // The return type is spelled out because the two branches return different pointer types,
        // which a lambda could not deduce.
        return appRoute(name, QUrl(QStringLiteral("qrc:/test/") + name), [journal, other]() -> std::shared_ptr<ScreenController> {
            if (other) return std::make_unique<OtherController>(journal);
            return std::make_unique<JournalController>(journal);
        });
    }

    // Starts the top page as the view would.
    PageLifecycleHost* startTop()
    {
        // With no page on top, nothing is started and the caller gets null.
        PageLifecycleHost* page = navigation->topPage();
        if (page) page->start(nullptr);
        return page;
    }

    // Members are initialised in this order: the scheduler needs the clock, and navigation needs
    // the four objects passed to it. The journal may come last, since route() first reads it in
    // the constructor's body.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<DialogService> dialogs = std::make_shared<DialogService>(nullptr);
    std::shared_ptr<NavigationService> navigation = std::make_shared<NavigationService>(logger, lifecycle, clock, scheduler);
    std::shared_ptr<QStringList> journal = std::make_shared<QStringList>();
};

} // namespace tavelin::testing

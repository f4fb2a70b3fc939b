/*
 * Builds a home page on scripted answers and manual time. The world wires fakes for accounts,
 * catalogue and line information into the content model, panel info and navigation services;
 * start() then makes the controller, puts it under a page host and records the snacks it requests.
 * Tests script the fakes before the work that reads them, and call drain() to let pending work
 * run.
 */
#pragma once

#include "app/browse/home/home_controller.h"
#include "app/catalog/guide/now_next_controller.h"
#include "app/core/detached_task.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "app/providers/lineinfo/get_server_info.h"
#include "app/providers/lineinfo/panel_notice_store.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/browse/browse_fixtures.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/run_task.h"

#include <QPointer>

namespace tavelin::testing {

// A guide that never has anything: the home screen only resets it.
class EmptyGuide final : public UseCase<EpgRequest, EpgData> {
public:
    EmptyGuide() : UseCase(std::make_shared<AppLogger>()) {}

protected:
    QCoro::Task<Result<EpgData>> execute(std::optional<EpgRequest>) override { co_return Result<EpgData>::failure(QStringLiteral("no guide")); }
};

// Line information per account key, with the time the line has left.
class ScriptedLines final : public ServerInfoSource {
public:
    explicit ScriptedLines(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

    // A negative value is a line that has already run out; a key missing here gets an answer
    // without an expiry date.
    QHash<QString, std::int64_t> secondsLeft;
    QStringList asked;
    CallGate gate;

    // Widened before multiplying, so the product is computed in 64 bits: 3 days become 259200
    // seconds.
    void expireInDays(const QString& accountKey, int days) { secondsLeft.insert(accountKey, static_cast<std::int64_t>(days) * 86400); }

    // The endpoint comes by value because the coroutine can stop at the gate and reads it again
    // afterwards.
    QCoro::Task<Result<ServerInfo>> getServerInfo(ProviderEndpoint endpoint) override
    {
        // Recorded before the gate, so a request still waiting there already counts.
        asked.append(endpoint.accountKey());
        co_await gate.pass();
        ServerInfo info;
        info.status = QStringLiteral("Active");
        if (const auto it = secondsLeft.constFind(endpoint.accountKey()); it != secondsLeft.constEnd()) {
            info.expDate = clock_->now().addSeconds(*it).toIso8601();
        }
        co_return Result<ServerInfo>::success(info);
    }

private:
    std::shared_ptr<Clock> clock_;
};

// A home route over scripted catalogue use cases and the real user-list
// holders, on manual time, with a navigator that records what was pushed.
struct HomeWorld {
    HomeWorld()
    {
        navigation->registerRoutes({appRoute(QStringLiteral("home"), QUrl()), appRoute(QStringLiteral("content-detail"), QUrl()),
            appRoute(QStringLiteral("favorites"), QUrl()), appRoute(QStringLiteral("search"), QUrl()), appRoute(QStringLiteral("player"), QUrl()),
            appRoute(QStringLiteral("login"), QUrl()), appRoute(QStringLiteral("account-management"), QUrl()),
            appRoute(QStringLiteral("category-visibility"), QUrl())});
        // A constructor can't await, so the push runs detached. The page that start() makes is a
        // separate host, not the one pushed here.
        startDetached(navigation->push(QStringLiteral("home")));
    }
    ~HomeWorld()
    {
        // Ends the page while the services are still alive, since members are destroyed after this
        // body. The pointer is null if start() was never called.
        if (page) page->dispose();
    }

    // Has to stay first: members are initialised in declaration order, and the clock and logger
    // below are taken from it.
    BrowserSources sources;
    std::shared_ptr<ManualClock> clock = sources.world.clock;
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    std::shared_ptr<AppLogger> logger = sources.world.logger;
    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<DialogService> dialogs = std::make_shared<DialogService>(nullptr);
    std::shared_ptr<NavigationService> navigation = std::make_shared<NavigationService>(logger, lifecycle, clock, scheduler);

    std::shared_ptr<ScriptedAccounts> accounts = std::make_shared<ScriptedAccounts>();
    std::shared_ptr<ScriptedSnapshotUseCase> cached = std::make_shared<ScriptedSnapshotUseCase>();
    std::shared_ptr<ScriptedSnapshotUseCase> fetch = std::make_shared<ScriptedSnapshotUseCase>();
    std::shared_ptr<ScriptedSnapshotUseCase> forced = std::make_shared<ScriptedSnapshotUseCase>();
    // Separate sources for the cache, the background fetch and the manual refresh let a test
    // script and count each on its own.
    std::shared_ptr<HomeContentModel> content = std::make_shared<HomeContentModel>(std::make_shared<GetSelectedAccount>(accounts, logger), cached,
        fetch, std::make_shared<ResetLocalAccounts>(accounts, logger), std::make_shared<ActiveAccountHolder>(), logger, forced);
    std::shared_ptr<NowNextController> nowNext =
        std::make_shared<NowNextController>(std::make_shared<EmptyGuide>(), sources.world.getSelectedAccount, logger, clock, scheduler);
    std::shared_ptr<ScriptedLines> lines = std::make_shared<ScriptedLines>(clock);
    std::shared_ptr<InMemorySecureStore> keychain = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<PanelInfoController> panelInfo = std::make_shared<PanelInfoController>(
        std::make_shared<GetServerInfo>(lines, logger), std::make_shared<SecurePanelNoticeStore>(keychain, clock), clock);

    HomeController::Providers providers() const
    {
        return {content, UserListHolders{sources.favorites, sources.watchLater, sources.continueWatching, sources.categoryVisibility, nowNext},
            panelInfo};
    }

    // A signed-in session unless `guest`; sign-outs are counted.
    HomeSession session()
    {
        // `guest` is read when the function is called, not when the session is made, so a test can
        // change it later.
        return {[this] { return guest; }, [this] { ++signOutsStarted; }, settingsTab, compactSettingsTab};
    }

    // The controller bound to a page that has started, as the navigator does it.
    HomeController& start()
    {
        auto made = std::make_unique<HomeController>([this] { return providers(); }, clock, logger, navigation, dialogs, session());
        // Taken before the move into the host, which leaves `made` null.
        controller = made.get();
        page = new PageLifecycleHost(QStringLiteral("home"), std::move(made), QVariant(), lifecycle, nullptr, navigation.get());
        // Connected before the page starts, so snacks sent during the start are recorded too.
        QObject::connect(controller, &HomeController::snackRequested,
            [this](const QString& key, const QVariantMap& arguments, int durationMs, const QString& action) {
                snacks.push_back(Snack{key, arguments, durationMs, action});
            });
        page->start(nullptr);
        return *controller;
    }
    void drain()
    {
        // The content's work goes first, as it may leave timers or queued events for the next two
        // steps. Moving the time is left to the test.
        runTask(content->whenBackgroundIdle());
        scheduler->runDue();
        QCoreApplication::processEvents();
    }

    struct Snack {
        QString key;
        QVariantMap arguments;
        int durationMs = 0;
        QString action;
    };
    std::vector<Snack> snacks;
    bool guest = false;
    int signOutsStarted = 0;
    // The page of the settings tab; none for the browse screens' own tests.
    QUrl settingsTab;
    QUrl compactSettingsTab;
    // Not owned: null until start(), and usable only while the controller handed to the host
    // lives.
    HomeController* controller = nullptr;
    QPointer<PageLifecycleHost> page;
};

} // namespace tavelin::testing

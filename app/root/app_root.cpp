#include "app/root/app_root.h"

#include "app/catalog/guide/now_next_controller.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/core/app_logger.h"
#include "app/core/detached_task.h"
#include "app/core/service_locator.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/connectivity/connectivity_model.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/navigation/route_change_notifier.h"
#include "app/kit/pages/screen_time_tracker.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/player/remote/remote_play_receiver.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/playerpage/mini/mini_player_route_observer.h"
#include "app/playerpage/mini/mini_player_service.h"
#include "app/root/gate/app_dialogs_host.h"
#include "app/root/gate/app_gate_view.h"
#include "app/root/gate/follow_gate.h"
#include "app/root/initial_route.h"
#include "app/root/splash_overlay_state.h"
#include "platform/system/url_launcher.h"

#include <QJSEngine>

namespace tavelin {
namespace {

AppRoot*& currentSlot()
{
    static AppRoot* root = nullptr;
    return root;
}

} // namespace

AppRoot::AppRoot(QString initialRouteName, ServiceLocator& locator, std::shared_ptr<Scheduler> scheduler, AppRootTimings timings, QObject* parent)
    : QObject(parent)
    , initialRouteName_(std::move(initialRouteName))
    , locator_(locator)
    , scheduler_(std::move(scheduler))
    , timings_(timings)
{
    navigation_ = locator_.get<NavigationService>();
    translator_ = locator_.get<Translator>();
    // Created at once, so the first check runs while the frame comes up.
    connectivity_ = locator_.get<ConnectivityModel>();
    // A TV's part: provided for the run, never started on the desktop.
    remotePlayReceiver_ = locator_.get<RemotePlayReceiver>();
    // Start-up has already started this same instance.
    gate_ = locator_.get<AppGateModel>();
    wasOnline_ = connectivity_->isOnline();
    // Start-up applied the switches the gate held as it started; the fetch
    // it began may have ended since, with nobody to apply what it brought.
    lastFlagMap_ = gate_->state().envelope.flagMap;
    applyRemoteConfig(gate_->state(), locator_);

    routeChanges_ = std::make_unique<RouteChangeNotifier>(scheduler_);
    // The screen-time tracker reports through analytics, which start-up
    // registers before the root is built; without it there is nothing to report to.
    if (locator_.isRegistered<AnalyticsService>()) observers_.push_back(locator_.get<ScreenTimeTracker>());
    for (const auto& observer : observers_) navigation_->addObserver(observer.get());
    navigation_->addObserver(routeChanges_.get());
    // Last, so the others have seen a removal before the mini player acts on it.
    const auto miniPlayer = locator_.get<MiniPlayerService>();
    miniPlayerRoutes_ = std::make_unique<MiniPlayerRouteObserver>(miniPlayer);
    navigation_->addObserver(miniPlayerRoutes_.get());
    miniPlayer_ = std::make_unique<MiniPlayerView>(miniPlayer);

    const auto launcher = locator_.get<UrlLauncher>();
    gateView_ = std::make_unique<AppGateView>(gate_, translator_, launcher, *navigation_);
    dialogs_ = std::make_unique<AppDialogsHost>(gate_, translator_, launcher, *navigation_, *routeChanges_, scheduler_, timings_.dialogStartDelay);
    splash_ = std::make_unique<SplashOverlayState>(scheduler_, timings_.splashWait, timings_.splashFade);
    connect(gateView_.get(), &AppGateView::openFailed, this, [this] { Q_EMIT snackRequested(translator_->t(QStringLiteral("app_gate_open_failed"))); });
    connect(dialogs_.get(), &AppDialogsHost::snackRequested, this, &AppRoot::snackRequested);

    mountListeners();
    currentSlot() = this;
}

AppRoot::~AppRoot()
{
    if (currentSlot() == this) currentSlot() = nullptr;
    navigation_->removeObserver(miniPlayerRoutes_.get());
    navigation_->removeObserver(routeChanges_.get());
    for (const auto& observer : observers_) navigation_->removeObserver(observer.get());
    dialogs_.reset();
    follower_.reset();
    // The root's providers close what they hold when the interface goes.
    connectivity_->close();
    remotePlayReceiver_->close();
    gate_->close();
    if (playerSettings_) playerSettings_->close();
    if (themeVariant_) themeVariant_->close();
    if (favorites_) favorites_->close();
    if (watchLater_) watchLater_->close();
    if (nowNext_) nowNext_->close();
}

void AppRoot::mountListeners()
{
    // 1. Blocking starts or ends: to the gate and out of it.
    follower_ = std::make_unique<GateFollower>(gate_, *navigation_, locator_.get<InitialRouteResolver>());
    // 2. Back online: the configuration may have changed meanwhile.
    connect(connectivity_.get(), &StateHolderBase::stateChanged, this, [this] {
        const bool online = connectivity_->isOnline();
        const bool cameBack = !wasOnline_ && online;
        const bool changed = online != wasOnline_;
        wasOnline_ = online;
        if (changed) Q_EMIT onlineChanged();
        if (cameBack) startDetached(gate_->refresh());
    });
    // 3. A newly read configuration (a new flag map, even with equal
    // contents) switches the features again; a loading flip does not.
    connect(gate_.get(), &StateHolderBase::stateChanged, this, [this] {
        const AppGateState& state = gate_->state();
        if (state.envelope.flagMap == lastFlagMap_) return;
        lastFlagMap_ = state.envelope.flagMap;
        applyRemoteConfig(state, locator_);
    });
}

void AppRoot::frameReady()
{
    if (frameShown_) return;
    frameShown_ = true;
    startDetached(navigation_->goAsRoot(initialRouteName_));
    // The configuration may have started or stopped blocking between the
    // start-up decision and the first frame, when nobody could follow it.
    const bool blocking = isGateBlocking(gate_->state());
    if (blocking != (initialRouteName_ == kAppGateRoute)) startDetached(follower_->followGate(blocking));
    dialogs_->mount();
    splash_->start();
}

bool AppRoot::isOnline() const { return connectivity_->isOnline(); }

std::shared_ptr<ThemeVariantModel> AppRoot::themeVariant()
{
    if (!themeVariant_) themeVariant_ = locator_.get<ThemeVariantModel>();
    return themeVariant_;
}

std::shared_ptr<PlayerSettingsController> AppRoot::playerSettings()
{
    if (!playerSettings_) playerSettings_ = locator_.get<PlayerSettingsController>();
    return playerSettings_;
}

std::shared_ptr<FavoritesController> AppRoot::favorites()
{
    if (!favorites_) favorites_ = locator_.get<FavoritesController>();
    return favorites_;
}

std::shared_ptr<WatchLaterController> AppRoot::watchLater()
{
    if (!watchLater_) watchLater_ = locator_.get<WatchLaterController>();
    return watchLater_;
}

std::shared_ptr<ContinueWatchingController> AppRoot::continueWatching()
{
    if (!continueWatching_) continueWatching_ = locator_.get<ContinueWatchingController>();
    return continueWatching_;
}

std::shared_ptr<CategoryVisibilityController> AppRoot::categoryVisibility()
{
    if (!categoryVisibility_) categoryVisibility_ = locator_.get<CategoryVisibilityController>();
    return categoryVisibility_;
}

std::shared_ptr<NowNextController> AppRoot::nowNext()
{
    if (!nowNext_) nowNext_ = locator_.get<NowNextController>();
    return nowNext_;
}

AppRoot* AppRoot::current() { return currentSlot(); }

AppRoot* AppRoot::create(QQmlEngine*, QJSEngine*)
{
    AppRoot* root = current();
    if (!root) {
        AppLogger().logError(QStringLiteral("The frame was loaded before the app root was built"), QStringLiteral("AppRoot"));
        return nullptr;
    }
    QJSEngine::setObjectOwnership(root, QJSEngine::CppOwnership);
    return root;
}

} // namespace tavelin

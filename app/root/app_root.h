#pragma once

#include "app/core/scheduler.h"
#include "app/playerpage/mini/mini_player_view.h"
#include "app/root/gate/app_dialogs_host.h"
#include "app/root/gate/app_gate_view.h"
#include "app/root/splash_overlay_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace tavelin {

class AppGateModel;
class CategoryVisibilityController;
class ConnectivityModel;
class ContinueWatchingController;
class FavoritesController;
class GateFollower;
class MiniPlayerRouteObserver;
class NavigationService;
class NavigatorObserver;
class NowNextController;
class PlayerSettingsController;
class RemotePlayReceiver;
class RouteChangeNotifier;
class ServiceLocator;
class ThemeVariantModel;
class Translator;
class WatchLaterController;

// The times of the frame's layers; tests shorten or drive them.
struct AppRootTimings {
    Milliseconds dialogStartDelay{3600};
    Milliseconds splashWait{300};
    Milliseconds splashFade{320};
};

// The root of the interface, built once start-up has chosen the first
// route. It provides the app-wide state holders to every screen, ties the
// runtime configuration and the connectivity to navigation, and carries the
// layers over the navigator: the post-start dialogs, the offline banner and
// the splash. QML reaches it as the singleton AppRoot (AppRootFrame.qml).
class AppRoot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString initialRouteName READ initialRouteName CONSTANT)
    Q_PROPERTY(bool online READ isOnline NOTIFY onlineChanged)
    Q_PROPERTY(tavelin::AppGateView* gate READ gateView CONSTANT)
    Q_PROPERTY(tavelin::AppDialogsHost* dialogs READ dialogsHost CONSTANT)
    Q_PROPERTY(tavelin::SplashOverlayState* splash READ splash CONSTANT)
    Q_PROPERTY(tavelin::MiniPlayerView* miniPlayer READ miniPlayer CONSTANT)

public:
    AppRoot(QString initialRouteName, ServiceLocator& locator, std::shared_ptr<Scheduler> scheduler = systemScheduler(),
        AppRootTimings timings = {}, QObject* parent = nullptr);
    ~AppRoot() override;

    // The root being shown, or none.
    static AppRoot* current();
    static AppRoot* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    const QString& initialRouteName() const { return initialRouteName_; }
    bool isOnline() const;

    // The frame is on screen: the navigator shows the first route (the gate
    // instead, when the configuration changed its mind meanwhile), the start
    // delay of the dialogs and the splash begin. Once only.
    Q_INVOKABLE void frameReady();

    // The providers of the app-wide state holders.
    std::shared_ptr<ConnectivityModel> connectivity() const { return connectivity_; }
    std::shared_ptr<RemotePlayReceiver> remotePlayReceiver() const { return remotePlayReceiver_; }
    std::shared_ptr<AppGateModel> gateModel() const { return gate_; }
    std::shared_ptr<ThemeVariantModel> themeVariant();
    std::shared_ptr<PlayerSettingsController> playerSettings();
    // The user lists: one of each for the run, made on first read.
    std::shared_ptr<FavoritesController> favorites();
    std::shared_ptr<WatchLaterController> watchLater();
    std::shared_ptr<ContinueWatchingController> continueWatching();
    std::shared_ptr<CategoryVisibilityController> categoryVisibility();
    std::shared_ptr<NowNextController> nowNext();

    AppGateView* gateView() const { return gateView_.get(); }
    AppDialogsHost* dialogsHost() const { return dialogs_.get(); }
    SplashOverlayState* splash() const { return splash_.get(); }
    MiniPlayerView* miniPlayer() const { return miniPlayer_.get(); }
    RouteChangeNotifier& routeChanges() const { return *routeChanges_; }

Q_SIGNALS:
    void onlineChanged();
    // A short message for the window's snack-bar host.
    void snackRequested(const QString& text);

private:
    void mountListeners();

    QString initialRouteName_;
    ServiceLocator& locator_;
    std::shared_ptr<Scheduler> scheduler_;
    AppRootTimings timings_;
    std::shared_ptr<NavigationService> navigation_;
    std::shared_ptr<Translator> translator_;
    std::shared_ptr<ConnectivityModel> connectivity_;
    std::shared_ptr<RemotePlayReceiver> remotePlayReceiver_;
    std::shared_ptr<AppGateModel> gate_;
    std::shared_ptr<ThemeVariantModel> themeVariant_;
    std::shared_ptr<PlayerSettingsController> playerSettings_;
    std::shared_ptr<FavoritesController> favorites_;
    std::shared_ptr<WatchLaterController> watchLater_;
    std::shared_ptr<ContinueWatchingController> continueWatching_;
    std::shared_ptr<CategoryVisibilityController> categoryVisibility_;
    std::shared_ptr<NowNextController> nowNext_;
    std::unique_ptr<RouteChangeNotifier> routeChanges_;
    std::unique_ptr<MiniPlayerRouteObserver> miniPlayerRoutes_;
    std::unique_ptr<MiniPlayerView> miniPlayer_;
    std::vector<std::shared_ptr<NavigatorObserver>> observers_;
    std::unique_ptr<GateFollower> follower_;
    std::unique_ptr<AppGateView> gateView_;
    std::unique_ptr<AppDialogsHost> dialogs_;
    std::unique_ptr<SplashOverlayState> splash_;
    bool wasOnline_ = true;
    // The flag map of the configuration last applied.
    std::shared_ptr<const void> lastFlagMap_;
    bool frameShown_ = false;
};

} // namespace tavelin

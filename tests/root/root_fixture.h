#pragma once

#include "app/core/flavor_config.h"
#include "app/kit/config/app_build_info.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/config/fetch_remote_config.h"
#include "app/kit/config/remote_config_api.h"
#include "app/kit/config/remote_config_cache.h"
#include "app/kit/config/remote_config_repository.h"
#include "app/kit/connectivity/connectivity_model.h"
#include "app/kit/connectivity/connectivity_monitor.h"
#include "app/kit/connectivity/reachability_probe.h"
#include "app/kit/localization/translator.h"
#include "app/player/remote/remote_play_receiver.h"
#include "app/playerpage/mini/mini_player_service.h"
#include "app/root/app_root.h"
#include "app/root/initial_route.h"
#include "app/users/device/device_id_provider.h"
#include "platform/backend/backend_client.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "platform/system/key_value_preferences.h"
#include "tests/kit/shell_fixture.h"
#include "tests/root/fake_session_status.h"
#include "tests/root/gate/fake_url_launcher.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/end_running_requests.h"

namespace tavelin::testing {

// Links as a test sets them.
class SettableLinkSource final : public LinkSource {
public:
    QList<LinkKind> currentLinks() override { return links; }
    void change(QList<LinkKind> next)
    {
        // The new links are stored before the signal goes out, so a listener that calls
        // currentLinks in reply gets the new list and not the old one.
        links = std::move(next);
        Q_EMIT linksChanged(links);
    }
    // Starts with one wired link, so a test that wants no network must call change with an empty
    // list.
    QList<LinkKind> links{LinkKind::ethernet};
};

// The container as the app root finds it: the shell's services on manual
// time, the runtime configuration over the real client and the service
// stand-in, connectivity over a settable link and a probe of the stand-in,
// the interface texts, the remote-play receiver over the stand-in, an empty
// mini player, and a session of nobody.
class RootFixture {
public:
    RootFixture()
    {
        FlavorConfig::initialize();
        setAppVersion(QStringLiteral("1.4.0"));
        setAppBuild(140);
        standinStarted = startTavelinService(standin);
        translator->initialize(QStringLiteral("en_US"));

        // The client gets a secure store of its own. What it keeps there does not show up in
        // keychain, which serves the configuration cache and the device id.
        client = std::make_shared<BackendClient>(standin.config(), std::make_shared<InMemorySecureStore>());
        // The build identity comes from a function, so it is read from the version and build set
        // above when the function is called.
        auto api = std::make_shared<RemoteConfigApi>(client, [] { return BuildIdentity{appVersion(), appBuild()}; }, shell.clock);
        cache = std::make_shared<RemoteConfigCache>(keychain, shell.clock);
        repository = std::make_shared<RemoteConfigRepository>(api, shell.logger, cache, shell.clock);
        fetch = std::make_shared<FetchRemoteConfig>(repository, shell.logger);
        gate = std::make_shared<AppGateModel>(fetch, repository, cache, shell.lifecycle, shell.clock);
        monitor = std::make_shared<ConnectivityMonitor>(
            std::make_shared<ReachabilityProbe>(ReachabilityProbe::targetsFor(standin.baseUrl())), links, shell.scheduler);
        // The accounts go in as a shared pointer that the fixture also holds, next to the session
        // a test can set.
        resolver = std::make_shared<InitialRouteResolver>(gate, session, accountsWith(accounts));

        // The locator is one instance for the whole process, and the factories registered below
        // capture this fixture. A lookup that builds one of them must therefore happen while the
        // fixture is alive.
        ServiceLocator& locator = ServiceLocator::instance();
        locator.registerSingleton<Translator>(translator);
        locator.registerSingleton<UrlLauncher>(launcher);
        locator.registerSingleton<AppGateModel>(gate);
        locator.registerSingleton<InitialRouteResolver>(resolver);
        locator.registerSingleton<ConnectivityMonitor>(monitor);
        // Built at its first lookup, as the container does.
        locator.registerLazySingleton<ConnectivityModel>(
            [this] { return std::make_shared<ConnectivityModel>(monitor, shell.lifecycle); });
        locator.registerLazySingleton<MiniPlayerService>([this] { return std::make_shared<MiniPlayerService>(shell.navigation); });
        // Built from the members at the first lookup, so the receiver shares the client and the
        // keychain with the rest of the fixture.
        locator.registerLazySingleton<RemotePlayReceiver>([this] {
            auto remote = std::make_shared<BackendRemotePlayRepository>(
                std::make_shared<RemotePlayApi>(client, std::make_shared<DeviceIdProvider>(keychain)), shell.logger);
            RemotePlayReceiver::Dependencies dependencies;
            dependencies.watchPending = std::make_shared<WatchPendingCommands>(remote);
            dependencies.claim = std::make_shared<ClaimRemotePlay>(remote, shell.logger);
            dependencies.ack = std::make_shared<AckRemotePlay>(remote, shell.logger);
            dependencies.client = client;
            // Asks the client each time it is called, so a sign-in after the receiver was built is
            // noticed.
            dependencies.isUserSignedIn = [this] { return client->currentUser().has_value(); };
            return std::make_shared<RemotePlayReceiver>(std::move(dependencies));
        });
    }

    ~RootFixture() { endRunningRequests(); }

    std::unique_ptr<AppRoot> makeRoot(const QString& initialRoute)
    {
        // The caller owns the root. It works on the fixture's scheduler and registered services,
        // so it should be gone before the fixture is.
        return std::make_unique<AppRoot>(initialRoute, ServiceLocator::instance(), shell.scheduler);
    }

    // A configuration as the service would publish it, without a fetch.
    void publish(const std::function<void(AppGateState&)>& change)
    {
        // Changes a copy of the present state and emits it whole. Fields the callback leaves alone
        // keep their values, so several calls add up.
        AppGateState state = gate->state();
        change(state);
        gate->emitState(state);
    }

    ShellFixture shell;
    BackendStandin standin;
    bool standinStarted = false;
    std::shared_ptr<Translator> translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<InMemorySecureStore> keychain = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<BackendClient> client;
    std::shared_ptr<RemoteConfigCache> cache;
    std::shared_ptr<RemoteConfigRepository> repository;
    std::shared_ptr<FetchRemoteConfig> fetch;
    std::shared_ptr<AppGateModel> gate;
    std::shared_ptr<SettableLinkSource> links = std::make_shared<SettableLinkSource>();
    std::shared_ptr<ConnectivityMonitor> monitor;
    std::shared_ptr<FakeSessionStatus> session = std::make_shared<FakeSessionStatus>();
    // Starts as a successful read of no accounts, which is not the same as a failed read.
    std::shared_ptr<Result<std::vector<ProviderAccount>>> accounts =
        std::make_shared<Result<std::vector<ProviderAccount>>>(Result<std::vector<ProviderAccount>>::success({}));
    std::shared_ptr<InitialRouteResolver> resolver;
};

} // namespace tavelin::testing

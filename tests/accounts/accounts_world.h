#pragma once

#include "app/accounts/accounts_controller.h"
#include "app/accounts/session_sign_out.h"
#include "app/catalog/cache/catalog_box_store.h"
#include "app/catalog/loading/catalog_repository.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/core/http_client.h"
#include "app/kit/localization/translator.h"
#include "app/providers/accounts/account_repository_impl.h"
#include "app/providers/accounts/account_use_cases.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/lineinfo/get_server_info.h"
#include "app/providers/lineinfo/panel_info_controller.h"
#include "app/providers/lineinfo/panel_notice_store.h"
#include "app/providers/resolution/provider_endpoint_resolver.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "app/providers/xtream/xtream_client_cache.h"
#include "app/storage/stored_record.h"
#include "app/users/guest/guest_session_repository.h"
#include "app/users/guest/secure_guest_profile_store.h"
#include "platform/backend/backend_client.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "platform/system/key_value_preferences.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/fake_stalker_portal.h"
#include "tests/support/fake_xtream_panel.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"

#include <QUrl>

#include <memory>

namespace tavelin::testing {

// Everything an accounts page talks to, real and on loopback: the service
// stand-in with a signed-in user (the accounts' master copy) and the
// encrypted local copy; a panel at panel.example:8080, a portal at
// portal.example and playlists at lists.example, reached through route
// overrides; the catalogue repository, the endpoint resolution and the
// account use cases as the container builds them.
class AccountsWorld {
public:
    // The service user that the constructor creates and signs in. The panel login below is
    // separate: the fake panel checks it and the service knows nothing of it.
    static inline const QString kEmail = QStringLiteral("ada@example.com");
    static inline const QString kPassword = QStringLiteral("correct horse 1");
    static inline const QString kPanelUrl = QStringLiteral("http://panel.example:8080");
    static inline const QString kPanelUser = QStringLiteral("alice");
    static inline const QString kPanelPassword = QStringLiteral("s3cret");
    // Stands in the user name's place in portalEndpoint(), where the password stays empty.
    static inline const QString kMac = QStringLiteral("00:1A:79:12:34:56");

    // Signs out through the backend client, counting the calls.
    class RecordingSignOut final : public SessionSignOut {
    public:
        explicit RecordingSignOut(std::shared_ptr<BackendClient> client) : client_(std::move(client)) {}
        QCoro::Task<> signOut() override
        {
            // Counted before the request goes out, so a sign-out that fails counts as well.
            // running_ goes down again on both outcomes of the await, which lets idle() turn true
            // after a failure too.
            ++calls;
            ++running_;
            auto signingOut = client_->auth().signOut();
            try {
                co_await std::move(signingOut);
            } catch (...) {
                --running_;
                // Rethrown so that the caller meets the failure just as it would without the
                // recording.
                throw;
            }
            --running_;
        }
        int calls = 0;
        // No sign-out is on its way.
        bool idle() const { return running_ == 0; }

    private:
        std::shared_ptr<BackendClient> client_;
        int running_ = 0;
    };

    AccountsWorld()
    {
        // True when all five servers listen; the chain stops at the first that does not. The
        // ASSERT macros cannot be used in a constructor, so the result is kept for the test to
        // check.
        started = standin.start() && panelServer.listen() && missing.listen() && portalServer.listen() && listServer.listen();
        defineTavelinService(standin);
        registerRecordReader<CachedAccount>(ServiceLocator::instance());
        userId = standin.addUser(kEmail, kPassword);
        client = std::make_shared<BackendClient>(standin.config(), keychain, clock, scheduler);
        // Runs to its end here, so the client already has its session when build() hands it to the
        // account sources.
        runTask(client->auth().signInWithPassword(kEmail, kPassword));

        panel.addAccount({kPanelUser, kPanelPassword});
        // The panel answers on its typed port only; every other candidate
        // origin is a server that knows no panel.
        for (const QString& origin : {QStringLiteral("https://panel.example:8080"), QStringLiteral("http://panel.example"),
                 QStringLiteral("https://panel.example")}) {
            route(origin, missing);
        }
        route(kPanelUrl, panelServer);
        route(QStringLiteral("http://portal.example"), portalServer);
        route(QStringLiteral("http://lists.example"), listServer);
        listServer.on("/list.m3u", playlistOf(3));
        // A list with its header but no channels. The next path answers 404 instead, so tests can
        // tell an empty playlist from a missing one.
        listServer.on("/empty.m3u", ScriptedResponse::text("#EXTM3U\n"));
        listServer.on("/gone.m3u", ScriptedResponse::statusOnly(404));

        // A fixed locale keeps the texts that tests compare the same on any machine.
        translator->initialize(QStringLiteral("en_US"));
        build();
    }
    // The overrides would otherwise outlive the servers they point to and send the next test's
    // requests to closed ports.
    ~AccountsWorld() { HttpClient::clearRouteOverrides(); }
    // The fakes are tied to this object's own servers, and a copy's destructor would clear the
    // routes while the original still needs them.
    AccountsWorld(const AccountsWorld&) = delete;
    AccountsWorld& operator=(const AccountsWorld&) = delete;

    static void route(const QString& origin, const ScriptedHttpServer& server)
    {
        const QUrl url(origin);
        // An origin without a typed port gets its scheme's default: http on panel.example becomes
        // port 80, https becomes 443, while the panel's own address keeps 8080. The four panel
        // origins therefore stay four separate routes.
        HttpClient::addRouteOverride(url.scheme(), url.host(), url.port(url.scheme() == u"https" ? 443 : 80), server.url());
    }

    // An extended M3U list of that many channels.
    static ScriptedResponse playlistOf(int channels)
    {
        // playlistOf(3) gives the header and three entries of two lines each, Channel 1 to Channel
        // 3, with streams /live/1.ts to /live/3.ts, all in the group News. A count of zero leaves
        // the header alone.
        QByteArray body = "#EXTM3U\n";
        for (int i = 1; i <= channels; ++i) {
            body += "#EXTINF:-1 group-title=\"News\",Channel " + QByteArray::number(i) + "\nhttp://lists.example/live/" + QByteArray::number(i) + ".ts\n";
        }
        return ScriptedResponse::text(body, 200, "audio/x-mpegurl");
    }

    QString portalUrl() const { return QStringLiteral("http://portal.example/stalker_portal/c/"); }
    // The path is appended as it stands, so it needs its leading slash. The default is the list of
    // three channels; /empty.m3u and /gone.m3u are the other two scripted paths.
    QString playlistUrl(const char* path = "/list.m3u") const { return QStringLiteral("http://lists.example") + QString::fromLatin1(path); }

    std::shared_ptr<AccountsController> makeController()
    {
        // A new controller on each call, over the use cases the world shares. A second one
        // therefore starts with no state of its own but works on the same accounts, like a page
        // opened again.
        return std::make_shared<AccountsController>(getAllAccounts, addAccount, deleteAccount, selectAccount, updateAccount, clearCatalogCache,
            getServerInfo, resolveEndpoint, logger, analytics, crashReporter, translator);
    }

    // The service's rows of the signed-in user, as the repository lists them.
    std::vector<ProviderAccount> listed()
    {
        // Invalidated first, so that the answer does not come from a list the repository already
        // holds.
        repository->invalidate();
        const Result<std::vector<ProviderAccount>> result = runTask(repository->getAllAccounts());
        // A result without a value reads as an empty list, so an empty answer here means either no
        // accounts or a failed read.
        return result.value().value_or(std::vector<ProviderAccount>{});
    }
    std::optional<ProviderAccount> selected()
    {
        const Result<SelectedAccount> result = runTask(getSelectedAccount->execute());
        // Empty in two cases: the use case gave no value, or it gave one with no account selected.
        return result.value() ? result.value()->account : std::nullopt;
    }
    // Adds an account straight through the repository, as another device would.
    ProviderAccount seed(const QString& name, ProviderEndpoint endpoint)
    {
        // The address is passed on as the endpoint has it, with no call to resolveEndpoint, so a
        // seeded account can hold an origin that a form would have resolved first.
        AddAccountParams params{name, endpoint.username(), endpoint.password(), endpoint.url(), endpoint.sourceType()};
        runTask(addAccount->call(params));
        // The outcome of the add is not looked at; the account is searched for in a fresh listing,
        // which gives it as stored. The first match wins, so seeded names should be unique. If the
        // add failed, the default-constructed account below comes back.
        for (const ProviderAccount& account : listed()) {
            if (account.name() == name) return account;
        }
        return {};
    }
    ProviderEndpoint panelEndpoint() const { return ProviderEndpoint(kPanelUser, kPanelPassword, kPanelUrl, AccountSourceType::xtream); }
    ProviderEndpoint portalEndpoint() const { return ProviderEndpoint(kMac, QString(), portalUrl(), AccountSourceType::stalker); }
    ProviderEndpoint playlistEndpoint(const char* path = "/list.m3u") const
    {
        // A playlist has no login: its address alone identifies it.
        return ProviderEndpoint(QString(), QString(), playlistUrl(path), AccountSourceType::m3u);
    }

    bool started = false;
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<ManualClock> clock = scheduler->clock();
    BackendStandin standin{clock};
    // Shared by the backend client and the panel notice store. The guest profile gets a secure
    // store of its own in build().
    std::shared_ptr<InMemorySecureStore> keychain = std::make_shared<InMemorySecureStore>();
    QString userId;
    std::shared_ptr<BackendClient> client;
    // Backs both local stores: the accounts through its manager, the catalogue cache through its
    // opener.
    BoxTestEnvironment boxes;
    ScriptedHttpServer panelServer;
    ScriptedHttpServer missing;
    ScriptedHttpServer portalServer;
    ScriptedHttpServer listServer;
    FakeXtreamPanel panel{panelServer};
    FakeStalkerPortal portal{portalServer};
    LogCapture log;

    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<Translator> translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<RecordingCrashReporter> crashReporter = std::make_shared<RecordingCrashReporter>();
    // This pointer and those below stay null until build() fills them as the constructor's last
    // step.
    std::shared_ptr<AccountRepositoryImpl> repository;
    std::shared_ptr<CatalogBoxStore> catalogCache;
    std::shared_ptr<CatalogRepository> catalog;
    std::shared_ptr<PlaylistGuideService> playlists;
    std::shared_ptr<StalkerPortalClient> portals;
    std::shared_ptr<GetAllAccounts> getAllAccounts;
    std::shared_ptr<GetSelectedAccount> getSelectedAccount;
    std::shared_ptr<AddAccount> addAccount;
    std::shared_ptr<DeleteAccount> deleteAccount;
    std::shared_ptr<SelectAccount> selectAccount;
    std::shared_ptr<UpdateAccount> updateAccount;
    std::shared_ptr<ClearCatalogCacheUseCase> clearCatalogCache;
    std::shared_ptr<GetServerInfo> getServerInfo;
    std::shared_ptr<ResolveEndpoint> resolveEndpoint;
    std::shared_ptr<PanelInfoController> panelInfo;

private:
    void build()
    {
        // A local copy for the lambdas to capture, so that they share ownership of the client
        // instead of holding a pointer to the world.
        std::shared_ptr<BackendClient> service = client;
        auto guestStore = std::make_shared<SecureGuestProfileStore>(std::make_shared<InMemorySecureStore>(), clock);
        // Asked on each call rather than once, so after a sign-out the guest repository gets the
        // new answer without a rebuild.
        auto guest = std::make_shared<GuestSessionRepositoryImpl>(guestStore, [service] { return service->auth().currentUser().has_value(); });
        repository = std::make_shared<AccountRepositoryImpl>(std::make_shared<SecureAccountStore>(boxes.manager),
            std::make_shared<BackendAccountSource>([service] { return service; }, clock), guest,
            [service] {
                // Also read at call time. The account repository gets the id of whoever is signed
                // in at that moment, or nothing.
                const auto user = service->auth().currentUser();
                return user ? std::optional<QString>(user->id) : std::nullopt;
            },
            clock);

        CatalogBoxStore::Options storeOptions;
        storeOptions.clock = clock;
        catalogCache = std::make_shared<CatalogBoxStore>(logger, boxes.opener, storeOptions);
        auto clients = std::make_shared<XtreamClientCache>(logger);
        playlists = std::make_shared<PlaylistGuideService>(logger, clock);
        portals = std::make_shared<StalkerPortalClient>(logger);
        CatalogRepository::Options options;
        options.clock = clock;
        // Returns the fallback text for any key, which keeps the catalogue's names independent of
        // the translator and its locale.
        options.translateOr = [](const QString&, const QString& fallback) { return fallback; };
        catalog = std::make_shared<CatalogRepository>(clients, catalogCache, logger, playlists, portals, std::move(options));

        std::shared_ptr<StalkerPortalClient> portalClient = portals;
        // Discovery goes through the same portal client that the catalogue uses. The lambda holds
        // a share of it, so the resolver can keep the function for as long as it likes.
        PortalEndpointDiscovery discover = [portalClient](QString mac, QString url) { return portalClient->discoverEndpoint(mac, url); };
        auto resolver = std::make_shared<ProviderEndpointResolver>(std::make_shared<EndpointProbe>(), std::move(discover), logger, clock);

        // The six account use cases share one repository, so what addAccount stores is what
        // getAllAccounts then lists.
        getAllAccounts = std::make_shared<GetAllAccounts>(repository, logger);
        getSelectedAccount = std::make_shared<GetSelectedAccount>(repository, logger);
        addAccount = std::make_shared<AddAccount>(repository, logger);
        deleteAccount = std::make_shared<DeleteAccount>(repository, logger);
        selectAccount = std::make_shared<SelectAccount>(repository, logger);
        updateAccount = std::make_shared<UpdateAccount>(repository, logger);
        clearCatalogCache = std::make_shared<ClearCatalogCacheUseCase>(catalog, logger);
        // Server info and the clearing of the cache both go to the catalogue repository, not to
        // the accounts.
        getServerInfo = std::make_shared<GetServerInfo>(catalog, logger);
        resolveEndpoint = std::make_shared<ResolveEndpoint>(resolver, logger);
        panelInfo = std::make_shared<PanelInfoController>(getServerInfo, std::make_shared<SecurePanelNoticeStore>(keychain, clock), clock);
    }
};

} // namespace tavelin::testing

#pragma once

#include "app/browse/home/home_route.h"
#include "app/catalog/artwork/artwork_cache_controller.h"
#include "app/catalog/loading/catalog_repository.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/core/flavor_config.h"
#include "app/core/running_requests.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_marker_service.h"
#include "app/kit/telemetry/analytics_consent_controller.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "app/providers/xtream/xtream_client_cache.h"
#include "app/storage/stored_record.h"
#include "app/users/session/auth_use_cases.h"
#include "platform/imagecache/artwork_image_provider.h"
#include "platform/imagecache/disk_artwork_cache.h"
#include "platform/system/key_value_preferences.h"
#include "tests/browse/home/shell_fixture.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/generated_picture.h"
#include "tests/support/scripted_http_server.h"
#include "tests/users/fake_auth_repository.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>

namespace tavelin::testing {

// The home route ready to be shown by an engine: the services a page takes
// from the container, a navigator whose "home" is bound to the world's
// controller, and artwork served by a loopback server (posters under
// /poster/, logos under /logo/) through a disk cache in a folder of its own.
struct HomeScene {
    explicit HomeScene(ShellWorld& shellWorld, std::shared_ptr<Clock> artworkClock) : world(shellWorld)
    {
        pictures.listen();
        pictures.onAny([](const RecordedRequest& request) {
            const QString path = QString::fromUtf8(request.path);
            const QSize size = path.startsWith(u"/logo/") ? QSize(200, 200) : QSize(300, 450);
            return ScriptedResponse::text(generatedPicture(QFileInfo(path).baseName().toInt(), size), 200, "image/png");
        });
        ServiceLocator& locator = ServiceLocator::instance();
        locator.registerLazySingleton<PageMarkerService>([] { return std::make_shared<PageMarkerService>(); });
        locator.registerSingleton<AppLifecycleObserver>(world.lifecycle);
        locator.registerSingleton<DialogService>(world.dialogs);
        locator.registerSingleton<NavigationService>(navigation);
        registerRecordReader<ThemePrefs>(locator);
        auto model = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(world.logger, world.boxes.opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(model));
        translator->initialize(QStringLiteral("en_US"));
        locator.registerSingleton<Translator>(translator);

        ArtworkCacheSettings settings;
        settings.baseDirectory = artworkFolder.path();
        artwork = std::make_shared<DiskArtworkCache>(settings, std::move(artworkClock), world.logger);
        installArtworkImageProvider(engine, [this] { return artwork; }, &engine);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        registerSettingsServices();

        home = homeRoute();
        home.createController = [this] {
            return std::make_unique<HomeController>(
                [this] { return world.providers(); }, world.clock, world.logger, navigation, world.dialogs, world.session());
        };
    }

    // As the program does at its end: the picture downloads still running
    // end while the cache they resume into is there; left to the end of the
    // process, their frames would wait for good. Each one that ends hands
    // its slot to the next in line, which the next round ends.
    void endDownloads()
    {
        for (int round = 0; round < 100 && artwork->downloadsRunning() > 0; ++round) {
            abortRunningRequestsOfThisThread();
            QCoreApplication::processEvents();
        }
    }

    // What the settings tab takes from the container: the user, the selected
    // account, its own consent switch over the test keychain, and the cache
    // row over the scene's artwork and a real catalogue cache.
    void registerSettingsServices()
    {
        FlavorConfig::initialize();
        ServiceLocator& locator = ServiceLocator::instance();
        std::shared_ptr<AppLogger> logger = world.logger;
        locator.registerSingleton<GetCurrentUser>(std::make_shared<GetCurrentUser>(auth, logger));
        auto selected = std::make_shared<GetSelectedAccount>(world.accounts, logger);
        locator.registerSingleton<GetSelectedAccount>(selected);
        locator.registerFactory<AnalyticsConsentController>([this, logger] {
            return std::make_shared<AnalyticsConsentController>(analytics, crashReporter, world.keychain, logger, [] { return true; });
        });
        CatalogRepository::Options options;
        options.clock = world.clock;
        catalog = std::make_shared<CatalogRepository>(std::make_shared<XtreamClientCache>(logger), std::make_shared<CatalogBoxStore>(logger, world.boxes.opener),
            logger, std::make_shared<PlaylistGuideService>(logger), std::make_shared<StalkerPortalClient>(logger), std::move(options));
        auto clearCatalogCache = std::make_shared<ClearCatalogCacheUseCase>(catalog, logger);
        locator.registerFactory<ArtworkCacheController>(
            [this, clearCatalogCache, selected, logger] { return std::make_shared<ArtworkCacheController>(artwork, clearCatalogCache, selected, logger); });
    }

    // The catalogue both the cache and the provider answer with.
    void answerWith(const CatalogSnapshot& snapshot)
    {
        world.cached->answerWith(snapshot);
        world.fetch->answerWith(snapshot);
    }

    ShellWorld& world;
    std::shared_ptr<NavigationService> navigation = std::make_shared<NavigationService>(world.logger, world.lifecycle, world.clock, world.scheduler);
    std::shared_ptr<Translator> translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    ScriptedHttpServer pictures;
    QTemporaryDir artworkFolder;
    std::shared_ptr<DiskArtworkCache> artwork;
    std::shared_ptr<FakeAuthRepository> auth = std::make_shared<FakeAuthRepository>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<RecordingCrashReporter> crashReporter = std::make_shared<RecordingCrashReporter>();
    std::shared_ptr<CatalogRepository> catalog;
    RouteEntry home;
    QQmlApplicationEngine engine;
};

} // namespace tavelin::testing

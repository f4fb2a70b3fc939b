/*
 * Runs the registration steps that fill the service locator and holds the first of them, the core
 * services. The factories here are stored, not run, and those that need another service look it up
 * when they are first asked for. Several services are registered under an interface and built as a
 * concrete class, so exchanging the implementation touches one line here and none of the code that
 * looks it up.
 */
#include "app/composition/service_registrations.h"

#include "app/core/app_logger.h"
#include "app/core/service_locator.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_marker_service.h"
#include "app/kit/window/window_service.h"
#include "platform/qr/camera_qr_scanner.h"
#include "platform/system/key_value_preferences.h"
#include "platform/system/url_launcher.h"
#include "platform/system/window_manager.h"

namespace tavelin {

void configureServices(ServiceLocator& locator)
{
    // No step may look a service up, because its dependencies can belong to a later step. As long
    // as the steps only store factories, a core service may depend on something registered further
    // down.
    registerCoreServices(locator);
    registerDataSources(locator);
    registerRepositories(locator);
    registerUseCases(locator);
    registerStateHolders(locator);
    registerScreenControllers(locator);
}

void registerCoreServices(ServiceLocator& locator)
{
    locator.registerLazySingleton<PageMarkerService>([] { return std::make_shared<PageMarkerService>(); });
    locator.registerLazySingleton<AppLogger>([] { return std::make_shared<AppLogger>(); });
    // Full screen for the player, over the window the program runs in.
    locator.registerLazySingleton<WindowManager>([] { return std::make_shared<QtWindowManager>(); });
    // The first lookup of WindowService also builds the logger and the window manager if nothing
    // has asked for them yet.
    locator.registerLazySingleton<WindowService>(
        [&locator] { return std::make_shared<WindowService>(locator.get<AppLogger>(), locator.get<WindowManager>()); });
    locator.registerLazySingleton<UrlLauncher>([] { return std::make_shared<DesktopUrlLauncher>(); });
    // The cameras, for reading a TV's QR code.
    locator.registerLazySingleton<QrScannerService>([] { return std::make_shared<CameraQrScannerService>(); });
    locator.registerLazySingleton<DialogService>([] { return std::make_shared<DialogService>(nullptr); });
    // AppLifecycleObserver is not registered in this function, so it has to be in the locator by
    // the time NavigationService is first looked up.
    locator.registerLazySingleton<NavigationService>(
        [&locator] { return std::make_shared<NavigationService>(locator.get<AppLogger>(), locator.get<AppLifecycleObserver>()); });
    // The localisation loader: the saved interface language and the texts.
    locator.registerLazySingleton<KeyValuePreferences>([] { return std::make_shared<SettingsPreferences>(); });
    locator.registerLazySingleton<Translator>([&locator] { return std::make_shared<Translator>(locator.get<KeyValuePreferences>()); });
}

} // namespace tavelin

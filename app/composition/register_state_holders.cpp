#include "app/composition/service_registrations.h"

#include "app/catalog/search/recent_searches_use_cases.h"
#include "app/core/app_logger.h"
#include "app/core/service_locator.h"
#include "app/player/engine/media_player_factory.h"
#include "app/player/engine/player_controller.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/shell/localization/translator.h"
#include "app/shell/telemetry/analytics_service.h"
#include "app/shell/theme/app_theme.h"
#include "app/shell/theme/theme_variant_model.h"
#include "app/storage/stored_record.h"

namespace tavelin {

void registerStateHolders(ServiceLocator& locator)
{
    // Player settings, track choices and recent searches.
    locator.registerLazySingleton<PlayerSettingsStore>([&locator] { return std::make_shared<PlayerSettingsStore>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<TrackChoiceStore>([&locator] { return std::make_shared<TrackChoiceStore>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<RecentSearchesStore>([&locator] { return std::make_shared<RecentSearchesStore>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<RecentSearchesRepository>([&locator] {
        auto store = locator.get<RecentSearchesStore>();
        return std::make_shared<RecentSearchesRepository>(store, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<GetRecentSearches>([&locator] {
        auto repository = locator.get<RecentSearchesRepository>();
        return std::make_shared<GetRecentSearches>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<RecordRecentSearch>([&locator] {
        auto repository = locator.get<RecentSearchesRepository>();
        return std::make_shared<RecordRecentSearch>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<ClearRecentSearches>([&locator] {
        auto repository = locator.get<RecentSearchesRepository>();
        return std::make_shared<ClearRecentSearches>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<PlayerSettingsRepository>([&locator] {
        auto settings = locator.get<PlayerSettingsStore>();
        auto choices = locator.get<TrackChoiceStore>();
        return std::make_shared<LocalPlayerSettingsRepository>(settings, choices, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<LoadPlayerSettings>([&locator] {
        auto repository = locator.get<PlayerSettingsRepository>();
        return std::make_shared<LoadPlayerSettings>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<SavePlayerSettings>([&locator] {
        auto repository = locator.get<PlayerSettingsRepository>();
        return std::make_shared<SavePlayerSettings>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<LoadTrackChoice>([&locator] {
        auto repository = locator.get<PlayerSettingsRepository>();
        return std::make_shared<LoadTrackChoice>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<SaveTrackChoice>([&locator] {
        auto repository = locator.get<PlayerSettingsRepository>();
        return std::make_shared<SaveTrackChoice>(repository, locator.get<AppLogger>());
    });
    locator.registerLazySingleton<PlayerSettingsController>([&locator] {
        auto load = locator.get<LoadPlayerSettings>();
        return std::make_shared<PlayerSettingsController>(load, locator.get<SavePlayerSettings>());
    });
    registerRecordReader<PlayerSettings>(locator);
    // The theme.
    locator.registerLazySingleton<ThemePrefsStore>([&locator] { return std::make_shared<ThemePrefsStore>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<ThemeVariantModel>([&locator] { return std::make_shared<ThemeVariantModel>(locator.get<ThemePrefsStore>()); });
    registerRecordReader<ThemePrefs>(locator);
    registerRecordReader<TrackChoice>(locator);
    // The theme as the QML engine reads it, over the variant model.
    locator.registerLazySingleton<AppTheme>([&locator] { return std::make_shared<AppTheme>(locator.get<ThemeVariantModel>()); });
    // One player controller per player page; the parameter picks the TV
    // flavour's native player, which the desktop build never asks for.
    locator.registerFactoryWithParam<PlayerController, bool>(
        [&locator](bool useNativePlayer) {
            auto engine = createMediaPlayer(useNativePlayer);
            return std::make_shared<PlayerController>(PlayerControllerDependencies{std::move(engine), locator.get<LoadTrackChoice>(),
                locator.get<AppLogger>(), locator.get<AnalyticsService>(), locator.get<Translator>(), systemClock(), systemScheduler()});
        },
        false);
}

} // namespace tavelin

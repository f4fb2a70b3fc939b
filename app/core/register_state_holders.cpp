/*
 * Registers the theme services lazily: the first lookup of AppTheme builds ThemeVariantModel,
 * which in turn builds ThemePrefsStore. Each is built once and then shared.
 */
#include "app/core/service_registrations.h"

#include "app/core/service_locator.h"
#include "app/core/stored_record.h"
#include "app/shell/app_theme.h"
#include "app/shell/theme_variant_model.h"

namespace tavelin {

void registerStateHolders(ServiceLocator& locator)
{
    // AppLogger is looked up when the store is built, not here.
    locator.registerLazySingleton<ThemePrefsStore>([&locator] { return std::make_shared<ThemePrefsStore>(locator.get<AppLogger>()); });
    locator.registerLazySingleton<ThemeVariantModel>([&locator] { return std::make_shared<ThemeVariantModel>(locator.get<ThemePrefsStore>()); });
    registerRecordReader<ThemePrefs>(locator);
    // The theme as the QML engine reads it, over the variant model.
    locator.registerLazySingleton<AppTheme>([&locator] { return std::make_shared<AppTheme>(locator.get<ThemeVariantModel>()); });
}

} // namespace tavelin

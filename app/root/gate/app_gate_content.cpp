/*
 * Turns a gate state into the texts of the gate page, preferring those of the configuration and
 * falling back to interface texts by key. It keeps no state and does not check that the state
 * blocks: without maintenance it describes the update.
 */
#include "app/root/gate/app_gate_content.h"

#include "app/kit/localization/date_formats.h"

namespace tavelin {

AppGateContent appGateContent(const AppGateState& state, const TextLookup& texts, const QString& locale)
{
    const QString language = languageCodeOf(locale);
    AppGateContent content;
    if (const auto& maintenance = state.envelope.maintenance) {
        content.icon = QStringLiteral("build");
        // Title and body fall back separately, so a configured title can stand above the default
        // body.
        content.title = maintenance->title.resolve(language);
        if (content.title.isEmpty()) content.title = texts(QStringLiteral("app_gate_maintenance_title"), {});
        content.body = maintenance->body.resolve(language);
        if (content.body.isEmpty()) content.body = texts(QStringLiteral("app_gate_maintenance_body"), {});
        if (maintenance->endsAt) {
            // Shown in the user's time zone: an end at 18:30 UTC reads 20:30 at UTC+2.
            const QString time = formatDateSkeleton(maintenance->endsAt->toQDateTime().toLocalTime(), QStringLiteral("Hm"), locale);
            content.note = texts(QStringLiteral("app_gate_maintenance_until"), {{QStringLiteral("time"), time}});
        }
        // Leaves storeUrl unset, so maintenance offers no store link even if an update is present
        // too.
        return content;
    }
    const AppUpdateInfo& update = state.envelope.update;
    content.icon = QStringLiteral("system_update");
    content.title = texts(QStringLiteral("app_gate_update_title"), {});
    content.body = update.latestVersion
        ? texts(QStringLiteral("app_gate_update_body_version"), {{QStringLiteral("version"), *update.latestVersion}})
        : texts(QStringLiteral("app_gate_update_body"), {});
    const QString notes = update.releaseNotes.resolve(language);
    // Blank notes leave the optional unset, which hides the note instead of showing an empty one.
    if (!notes.isEmpty()) content.note = notes;
    content.storeUrl = update.storeUrl;
    return content;
}

} // namespace tavelin

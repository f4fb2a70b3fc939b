/*
 * Builds the D-pad settings list from top to bottom and answers where a move up or down leads. The
 * rows carry their neighbours as focus ids, so the links have to match the rows actually present;
 * only the refresh row is optional. Labels are translated while building, so a language change
 * needs a new list.
 */
#include "app/settings/tv/dpad_settings_rows.h"

#include "app/core/message_key.h"
#include "app/kit/localization/translator.h"

namespace tavelin {
namespace {

// These ids name the rows and also serve as their up and down links.
const QString kAccounts = QStringLiteral("tv_set_accounts");
const QString kRefresh = QStringLiteral("tv_set_refresh");
const QString kCategories = QStringLiteral("tv_set_categories");
const QString kLanguage = QStringLiteral("tv_set_language");
const QString kLightMode = QStringLiteral("tv_set_light_mode");
const QString kAnalytics = QStringLiteral("tv_set_analytics");
const QString kLogout = QStringLiteral("tv_set_logout");

QString joined(const QString& first, const QString& second)
{
    return first + QStringLiteral("  ·  ") + second;
}

} // namespace

QList<DpadSettingsRow> dpadSettingsRows(const DpadSettingsInputs& inputs, const Translator& translator)
{
    const auto t = [&translator](const QString& key) { return translator.t(key); };
    // These two links close the gap around the optional row. With home content the path is
    // accounts, refresh, categories; without it accounts leads straight down to categories, and
    // categories straight back up.
    const QString afterAccounts = inputs.hasHomeContent ? kRefresh : kCategories;
    const QString beforeCategories = inputs.hasHomeContent ? kRefresh : kAccounts;

    QList<DpadSettingsRow> rows;
    // The fields are id, label, icon, marked, autofocus, up, down and action. This first row alone
    // takes autofocus, and it has nothing above it.
    rows.append({kAccounts, t(messageKey(u"tv_settings_accounts")), QStringLiteral("playlist_play"), false, true, std::nullopt, afterAccounts,
        DpadSettingsAction::openAccounts});
    if (inputs.hasHomeContent) {
        // A running refresh keeps the row and its links, so the D-pad can still pass through it,
        // but takes away the action so it cannot be started again from here.
        rows.append({kRefresh, t(inputs.refreshing ? messageKey(u"settings_refresh_running") : messageKey(u"settings_refresh")),
            inputs.refreshing ? QStringLiteral("hourglass_empty") : QStringLiteral("refresh"), false, false, kAccounts, kCategories,
            inputs.refreshing ? std::nullopt : std::optional(DpadSettingsAction::refresh)});
    }
    rows.append({kCategories, t(messageKey(u"category_visibility_manage")), QStringLiteral("category"), false, false, beforeCategories, kLanguage,
        DpadSettingsAction::openCategories});
    rows.append({kLanguage, joined(t(messageKey(u"settings_language")), inputs.languageName), QStringLiteral("language"), false, false, kCategories,
        kLightMode, DpadSettingsAction::openLanguage});
    // The light mode state shows in three places that must agree: the label's ending, the icon and
    // the mark.
    rows.append({kLightMode,
        joined(t(messageKey(u"tv_settings_light_mode")), t(inputs.lightMode ? messageKey(u"tv_settings_light_mode_on") : messageKey(u"tv_settings_light_mode_off"))),
        inputs.lightMode ? QStringLiteral("flash_on") : QStringLiteral("flash_off"), inputs.lightMode, false, kLanguage, kAnalytics,
        DpadSettingsAction::toggleLightMode});
    rows.append({kAnalytics, joined(t(messageKey(u"analytics_consent_title")), t(inputs.analyticsConsent ? messageKey(u"tv_on") : messageKey(u"tv_off"))),
        QStringLiteral("insights"), inputs.analyticsConsent, false, kLightMode, kLogout, DpadSettingsAction::toggleAnalytics});
    // Guests get sign-in here under the same focus id, so the link from the analytics row holds
    // for both kinds of session. Nothing lies below.
    rows.append({kLogout, t(inputs.guest ? messageKey(u"button_sign_in_or_register") : messageKey(u"tv_settings_logout")),
        inputs.guest ? QStringLiteral("login") : QStringLiteral("logout"), false, false, kAnalytics, std::nullopt,
        inputs.guest ? DpadSettingsAction::signIn : DpadSettingsAction::signOut});
    return rows;
}

std::optional<QString> dpadNeighbour(const QList<DpadSettingsRow>& rows, const QString& focusId, bool down)
{
    for (const DpadSettingsRow& row : rows) {
        if (row.focusId == focusId) return down ? row.down : row.up;
    }
    // An id not in the list gives the same empty result as a move past either end.
    return std::nullopt;
}

} // namespace tavelin

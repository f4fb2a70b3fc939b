#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/users/session/app_user.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavelin {

// The sections of the desktop settings page, in their order.
enum class DesktopSettingsSection { account, sources, categories, appearance, support, about };

// The key that names the section in the side navigation and on its card.
QString settingsSectionLabelKey(DesktopSettingsSection section);
// "account", "sources" … as the page's objects are named.
QString settingsSectionName(DesktopSettingsSection section);

// Every section in order; support only while the service offers it and the
// session is not a guest's.
QList<DesktopSettingsSection> visibleSettingsSections(bool supportEnabled, bool guestSession);

// From this width on (before the page's margins) the sections sit beside a
// side navigation; below it they are stacked.
inline constexpr double kSettingsSideNavigationMinWidth = 900;
inline bool usesSettingsSideNavigation(double availableWidth) { return availableWidth >= kSettingsSideNavigationMinWidth; }

struct DesktopSettingsState {
    DesktopSettingsSection section = DesktopSettingsSection::account;
    // None for a guest, before the read and when it failed.
    std::optional<AppUser> user;
    // None without a selected account and when the read failed.
    std::optional<ProviderAccount> currentSource;
    bool loading = false;

    bool operator==(const DesktopSettingsState& other) const;
};

// Which profile header the settings show: "user" once the user is read,
// "guest" in a guest session, else "loading" while reading and "unknown".
QString settingsProfileForm(const DesktopSettingsState& state, bool guestSession);

} // namespace tavelin

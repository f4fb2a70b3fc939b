/*
 * Holds the rules of the settings page that need no controller: which sections are visible, how
 * each is named and labelled, when two states count as equal and which profile header fits. The
 * functions depend only on their arguments, so the model can call them on every read.
 */
#include "app/settings/desktop_settings_state.h"

#include "app/core/message_key.h"

namespace tavelin {

QString settingsSectionLabelKey(DesktopSettingsSection section)
{
    switch (section) {
    case DesktopSettingsSection::account: return messageKey(u"desktop_settings_section_account");
    case DesktopSettingsSection::sources: return messageKey(u"desktop_settings_section_sources");
    case DesktopSettingsSection::categories: return messageKey(u"desktop_settings_section_categories");
    case DesktopSettingsSection::appearance: return messageKey(u"desktop_settings_section_appearance");
    case DesktopSettingsSection::support: return messageKey(u"support_title");
    case DesktopSettingsSection::about: return messageKey(u"desktop_settings_section_about");
    }
    // The switch has no default, so a compiler can warn about an enumerator without a case; only a
    // value outside the enum gets here.
    return QString();
}

QString settingsSectionName(DesktopSettingsSection section)
{
    switch (section) {
    case DesktopSettingsSection::account: return QStringLiteral("account");
    case DesktopSettingsSection::sources: return QStringLiteral("sources");
    case DesktopSettingsSection::categories: return QStringLiteral("categories");
    case DesktopSettingsSection::appearance: return QStringLiteral("appearance");
    case DesktopSettingsSection::support: return QStringLiteral("support");
    case DesktopSettingsSection::about: return QStringLiteral("about");
    }
    return QString();
}

QList<DesktopSettingsSection> visibleSettingsSections(bool supportEnabled, bool guestSession)
{
    QList<DesktopSettingsSection> sections{DesktopSettingsSection::account, DesktopSettingsSection::sources, DesktopSettingsSection::categories,
        DesktopSettingsSection::appearance};
    // A guest with support enabled gets five sections, a signed-in user with it enabled gets six.
    // Either way "about" stays last.
    if (supportEnabled && !guestSession) sections.append(DesktopSettingsSection::support);
    sections.append(DesktopSettingsSection::about);
    return sections;
}

bool DesktopSettingsState::operator==(const DesktopSettingsState& other) const
{
    const auto sameSource = [](const std::optional<ProviderAccount>& a, const std::optional<ProviderAccount>& b) {
        // Two absent sources are equal, while one absent and one present differ.
        if (!a || !b) return a.has_value() == b.has_value();
        // Name and URL are compared besides sameAs() because the page shows both.
        return a->sameAs(*b) && a->name() == b->name() && a->endpoint().url() == b->endpoint().url();
    };
    return section == other.section && user == other.user && sameSource(currentSource, other.currentSource) && loading == other.loading;
}

QString settingsProfileForm(const DesktopSettingsState& state, bool guestSession)
{
    // The order decides: a user that has been read wins over the guest flag, and the guest flag
    // wins over loading. A guest session that is still loading therefore gives "guest".
    if (state.user) return QStringLiteral("user");
    if (guestSession) return QStringLiteral("guest");
    return state.loading ? QStringLiteral("loading") : QStringLiteral("unknown");
}

} // namespace tavelin

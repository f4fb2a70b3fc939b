import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The program: its name and version, the consent to analytics, the artwork
// cache, and the legal pages.
SettingsSectionCard {
    id: root
    property var settings: null

    titleKey: "desktop_settings_section_about"

    SettingsInfoRow {
        objectName: "appRow"
        width: parent.width
        labelKey: "desktop_settings_app"
        value: root.settings ? root.settings.appTitle : ""
    }
    SettingsInfoRow {
        objectName: "versionRow"
        width: parent.width
        labelKey: "desktop_settings_version"
        value: root.settings ? root.settings.versionLabel : ""
    }
    AnalyticsConsentSwitch {
        objectName: "analyticsConsentSwitch"
        width: parent.width
        onSaveFailed: if (root.settings) root.settings.reportConsentNotSaved()
    }
    CacheSettingsTile {
        objectName: "cacheSettingsTile"
        width: parent.width
    }
    Row {
        spacing: 20
        LegalLinkButton {
            objectName: "privacyLink"
            labelKey: "settings_privacy_policy"
            onActivated: if (root.settings) root.settings.openLegalLink(root.settings.privacyUrl)
        }
        LegalLinkButton {
            objectName: "termsLink"
            labelKey: "settings_terms_of_use"
            onActivated: if (root.settings) root.settings.openLegalLink(root.settings.termsUrl)
        }
    }
}

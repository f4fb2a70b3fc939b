import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The selected provider account, and the ways to the accounts page, a fresh
// catalogue and the favourites.
SettingsSectionCard {
    id: root
    property var settings: null
    readonly property var home: settings ? settings.home : null
    readonly property bool hasSource: settings !== null && settings.hasSource

    titleKey: "desktop_settings_section_sources"

    SettingsInfoRow {
        objectName: "activeSourceRow"
        width: parent.width
        labelKey: "desktop_settings_active_source"
        value: root.hasSource ? root.settings.sourceName : Tr.t("desktop_settings_no_source")
    }
    SettingsInfoRow {
        objectName: "serverUrlRow"
        visible: root.hasSource
        width: parent.width
        labelKey: "label_server_url"
        value: root.hasSource ? root.settings.sourceUrl : ""
    }
    Column {
        objectName: "sourcePanelInfo"
        visible: root.hasSource && root.settings.hasPanelInfo
        width: parent.width
        spacing: 2
        Text {
            objectName: "sourceExpiryLine"
            width: parent.width
            text: root.settings ? root.settings.panelExpiry : ""
            textFormat: Text.PlainText
            color: root.settings && root.settings.panelExpiryIsError ? AppTheme.scheme.error : AppTheme.colors.textSecondary
            font: AppTheme.textFont(12)
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "sourceConnectionsLine"
            visible: text.length > 0
            width: parent.width
            text: root.settings ? root.settings.panelConnections : ""
            textFormat: Text.PlainText
            color: AppTheme.colors.textMuted
            font: AppTheme.textFont(12)
            wrapMode: Text.Wrap
        }
    }
    Flow {
        width: parent.width
        spacing: 12
        AppButton {
            objectName: "manageSourcesButton"
            primary: true
            icon: "dns"
            label: Tr.t("desktop_settings_sources")
            onActivated: if (root.home) root.home.openAccountManagement()
        }
        AppButton {
            objectName: "refreshCatalogButton"
            icon: "refresh"
            label: Tr.t("desktop_settings_refresh")
            loading: root.settings !== null && root.settings.refreshing
            onActivated: if (root.home) root.home.refreshCatalogNow()
        }
        AppButton {
            objectName: "favoritesButton"
            icon: "favorite_border"
            label: Tr.t("settings_favorites_title")
            onActivated: if (root.home) root.home.openFavorites()
        }
    }
}

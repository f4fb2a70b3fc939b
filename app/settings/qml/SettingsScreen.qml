import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The settings tab of the compact home: one scrolling list of rows over the
// home route's controller, whose settings actions the rows run. The guest
// test and the service's support switch are read as the list is built.
Item {
    id: root
    objectName: "compactSettingsScreen"
    property var home: null
    readonly property bool guest: settings.guest
    readonly property bool supportOffered: settings.sections.indexOf("support") >= 0 && settings.offersSupport

    DesktopSettingsModel {
        id: settings
        home: root.home
    }
    LanguageOptionsModel {
        id: languages
    }

    Text {
        id: title
        objectName: "compactSettingsTitle"
        x: 16
        width: parent.width - 32
        height: 56
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        text: Tr.t("nav_settings")
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(22, 700)
        elide: Text.ElideRight
    }
    Flickable {
        id: list
        objectName: "compactSettingsList"
        anchors.top: title.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: rows.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: rows
            objectName: "compactSettingsRows"
            width: list.width

            SettingsAccountHeader {
                objectName: "settingsAccountHeader"
                width: parent.width
                settings: settings
                onSignInRequested: if (root.home) root.home.goToLogin()
            }
            SettingsListDivider {}
            SettingsListRow {
                objectName: "accountManagementRow"
                width: parent.width
                icon: "manage_accounts"
                title: Tr.t("settings_account_management_title")
                subtitle: Tr.t("settings_account_management_subtitle")
                onActivated: if (root.home) root.home.openAccountManagement()
            }
            SettingsListDivider {}
            SettingsListRow {
                objectName: "categoriesRow"
                width: parent.width
                icon: "category"
                title: Tr.t("category_visibility_manage")
                subtitle: Tr.t("category_visibility_subtitle")
                onActivated: if (root.home) root.home.openCategoryVisibility()
            }
            SettingsListDivider { visible: passwordRow.visible }
            SettingsListRow {
                id: passwordRow
                objectName: "passwordRow"
                width: parent.width
                visible: !root.guest && settings.offersChangePassword
                icon: "lock"
                title: Tr.t("settings_password_title")
                subtitle: Tr.t("settings_password_subtitle")
                onActivated: if (root.home) root.home.openChangePassword()
            }
            SettingsListDivider {}
            SettingsListRow {
                objectName: "favoritesRow"
                width: parent.width
                icon: "favorite"
                title: Tr.t("settings_favorites_title")
                subtitle: Tr.t("settings_favorites_subtitle")
                onActivated: if (root.home) root.home.openFavorites()
            }
            SettingsListDivider { visible: approveTvRow.visible }
            SettingsListRow {
                id: approveTvRow
                objectName: "approveTvRow"
                width: parent.width
                visible: !root.guest && settings.offersApproveTvLogin
                icon: "tv"
                title: Tr.t("tv_login_approve_title")
                subtitle: Tr.t("tv_login_approve_settings_subtitle")
                onActivated: if (root.home) root.home.openApproveTvLogin()
            }
            SettingsListDivider {}
            SettingsListRow {
                objectName: "languageRow"
                width: parent.width
                icon: "language"
                title: Tr.t("settings_language")
                subtitle: languages.currentNativeName
                onActivated: languageSheet.open()
            }
            SettingsListDivider {}
            AnalyticsConsentSwitch {
                objectName: "compactConsentSwitch"
                width: parent.width
                compact: true
                leftPadding: 8
                rightPadding: 8
                onSaveFailed: settings.reportConsentNotSaved()
            }
            SettingsListDivider {}
            CacheSettingsTile {
                objectName: "compactCacheTile"
                width: parent.width
                leftPadding: 8
                rightPadding: 8
            }
            SettingsListDivider {}
            SettingsListRow {
                objectName: "privacyRow"
                width: parent.width
                icon: "privacy_tip"
                title: Tr.t("settings_privacy_policy")
                trailing: "external"
                onActivated: settings.openLegalLink(settings.privacyUrl)
            }
            SettingsListDivider {}
            SettingsListRow {
                objectName: "termsRow"
                width: parent.width
                icon: "description"
                title: Tr.t("settings_terms_of_use")
                trailing: "external"
                onActivated: settings.openLegalLink(settings.termsUrl)
            }
            SettingsListDivider { visible: supportRow.visible }
            SettingsListRow {
                id: supportRow
                objectName: "supportRow"
                width: parent.width
                visible: !root.guest && root.supportOffered
                icon: "support_agent"
                badge: SupportUnreadMark.shown
                title: Tr.t("support_title")
                subtitle: Tr.t("support_settings_subtitle")
                onActivated: if (root.home) root.home.openSupportFromSettings()
            }
            SettingsListDivider {}
            SettingsListRow {
                objectName: root.guest ? "signInRow" : "signOutRow"
                width: parent.width
                icon: root.guest ? "login" : "logout"
                iconColor: root.guest ? AppTheme.colors.accent : AppTheme.scheme.error
                titleColor: iconColor
                title: Tr.t(root.guest ? "button_sign_in_or_register" : "dialog_logout_title")
                trailing: ""
                onActivated: {
                    if (!root.home)
                        return
                    if (root.guest)
                        root.home.goToLogin()
                    else
                        root.home.showLogoutConfirmation()
                }
            }
            SettingsListDivider { visible: dangerZone.visible }
            DangerZoneTile {
                id: dangerZone
                objectName: "dangerZoneTile"
                width: parent.width
                visible: !root.guest && settings.offersDeleteAccount
                onDeleteRequested: if (root.home) root.home.openDeleteAccount()
            }
        }
    }
    LanguageSheet {
        id: languageSheet
        objectName: "languageSheetHost"
        onChosen: (localeCode) => settings.changeAppLanguage(localeCode)
    }
}

import QtQuick
import Tavelin.Kit
import Tavelin.Settings
import Tavelin.UserAccount

// The account: who is signed in, and sign-in for a guest or sign-out for a
// user. A signed-in user also gets the account's own pages: deleting it,
// the password and approving a TV, each while the program has its page.
SettingsSectionCard {
    id: root
    property var settings: null
    readonly property var home: settings ? settings.home : null
    readonly property bool guest: settings ? settings.guest : false

    titleKey: "desktop_settings_section_account"

    SettingsProfileHeader {
        objectName: "profileHeader"
        width: parent.width
        settings: root.settings
    }
    AppButton {
        objectName: root.guest ? "signInButton" : "signOutButton"
        primary: root.guest
        icon: root.guest ? "login" : "logout"
        label: root.guest ? Tr.t("button_sign_in_or_register") : Tr.t("desktop_settings_sign_out")
        onActivated: {
            if (!root.home)
                return
            if (root.guest)
                root.home.goToLogin()
            else
                root.home.showLogoutConfirmation()
        }
    }
    DangerZoneCard {
        objectName: "dangerZone"
        width: parent.width
        visible: !root.guest && root.settings !== null && root.settings.offersDeleteAccount
        onDeleteRequested: if (root.home) root.home.openDeleteAccount()
    }
    Rectangle {
        objectName: "accountDivider"
        width: parent.width
        height: 1
        visible: approveTvButton.visible || passwordPane.active
        color: AppTheme.colors.border
    }
    // Made only for a signed-in user: its form reads the user at once.
    Loader {
        id: passwordPane
        objectName: "passwordPaneLoader"
        width: parent.width
        active: !root.guest && root.settings !== null && root.settings.offersChangePassword
        visible: active
        sourceComponent: PasswordSettingsPane {}
    }
    AppButton {
        id: approveTvButton
        objectName: "approveTvButton"
        visible: !root.guest && root.settings !== null && root.settings.offersApproveTvLogin
        icon: "tv"
        label: Tr.t("tv_login_approve_title")
        onActivated: if (root.home) root.home.openApproveTvLogin()
    }
}

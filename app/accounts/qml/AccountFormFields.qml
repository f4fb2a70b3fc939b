import QtQuick
import Tavelin.Kit
import Tavelin.Accounts

// The fields of the account form for what it describes: a pasted link, the
// panel's fields (a new panel, or any edited account but a portal), or an
// edited portal's address and MAC address. With hints on the add page.
Column {
    id: root
    property var screen: null
    property bool showHints: false
    readonly property string kind: screen ? screen.formKind : "panel"
    readonly property bool fieldsEnabled: screen ? !screen.busy : false

    spacing: 16

    function errorOf(field) {
        return screen && screen.fieldError === field ? screen.fieldErrorText : ""
    }
    function submit() {
        if (screen)
            screen.submit()
    }

    AccountTextField {
        objectName: "field-m3uUrl"
        visible: root.kind === "paste"
        width: parent.width
        label: Tr.t("label_m3u_url")
        icon: "link"
        hint: root.showHints ? Tr.t("hint_m3u_url") : ""
        multiline: root.showHints
        inputMethodHints: Qt.ImhUrlCharactersOnly
        enabled: root.fieldsEnabled
        value: root.screen ? root.screen.m3uUrlField : ""
        errorText: root.errorOf("m3uUrl")
        submitOnEnter: true
        onEdited: (text) => { if (root.screen) root.screen.m3uUrlField = text }
        onSubmitted: root.submit()
    }
    Text {
        objectName: "m3uHelp"
        visible: root.kind === "paste"
        width: parent.width
        textFormat: Text.PlainText
        text: Tr.t("m3u_url_help")
        color: AppTheme.colors.textMuted
        font: AppTheme.font("bodySmall")
        wrapMode: Text.Wrap
    }
    AccountTextField {
        objectName: "field-name"
        width: parent.width
        label: Tr.t("label_account_name")
        icon: "label"
        hint: root.showHints ? Tr.t("hint_account_name") : ""
        enabled: root.fieldsEnabled
        value: root.screen ? root.screen.nameField : ""
        errorText: root.errorOf("name")
        onEdited: (text) => { if (root.screen) root.screen.nameField = text }
    }
    AccountTextField {
        objectName: "field-serverUrl"
        visible: root.kind !== "paste"
        width: parent.width
        label: root.kind === "portal" ? Tr.t("label_portal_url") : Tr.t("label_server_url")
        icon: "dns"
        hint: root.showHints ? Tr.t("hint_server_url") : ""
        inputMethodHints: Qt.ImhUrlCharactersOnly
        enabled: root.fieldsEnabled
        value: root.screen ? root.screen.serverUrlField : ""
        errorText: root.errorOf("serverUrl")
        onEdited: (text) => { if (root.screen) root.screen.serverUrlField = text }
    }
    AccountTextField {
        objectName: "field-username"
        visible: root.kind !== "paste"
        width: parent.width
        label: root.kind === "portal" ? Tr.t("label_mac_address") : Tr.t("label_username")
        icon: root.kind === "portal" ? "router" : "person"
        hint: root.showHints ? Tr.t("hint_username") : ""
        enabled: root.fieldsEnabled
        value: root.screen ? root.screen.usernameField : ""
        errorText: root.errorOf("username")
        // A portal has no password: its MAC address is the last field.
        submitOnEnter: root.kind === "portal"
        onEdited: (text) => { if (root.screen) root.screen.usernameField = text }
        onSubmitted: root.submit()
    }
    AccountTextField {
        objectName: "field-password"
        visible: root.kind === "panel" || root.kind === "playlist"
        width: parent.width
        label: Tr.t("label_password")
        icon: "lock"
        hint: root.showHints ? Tr.t("hint_password") : ""
        obscure: true
        enabled: root.fieldsEnabled
        value: root.screen ? root.screen.passwordField : ""
        errorText: root.errorOf("password")
        submitOnEnter: true
        onEdited: (text) => { if (root.screen) root.screen.passwordField = text }
        onSubmitted: root.submit()
    }
}

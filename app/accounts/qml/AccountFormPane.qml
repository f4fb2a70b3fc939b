import QtQuick
import Tavelin.Kit
import Tavelin.Accounts

// The form pane of the accounts page: a new account, or the one being
// edited, with its save button (and, while editing, a way back to adding).
AccountPane {
    id: pane
    property var screen: null
    readonly property bool editing: screen ? screen.editing : false
    readonly property bool busy: screen ? screen.busy : false

    icon: editing ? "edit" : "add_circle"
    title: editing ? Tr.t("title_edit_iptv_account") : Tr.t("title_add_iptv_account")
    subtitle: editing ? Tr.t("subtitle_edit_iptv_account") : Tr.t("subtitle_add_iptv_account")

    InputModeSwitch {
        objectName: "inputModeSwitch"
        width: parent.width
        screen: pane.screen
        visible: !pane.editing && segments.length > 1
    }
    Text {
        objectName: "lawfulUseNotice"
        visible: !pane.editing
        width: parent.width
        textFormat: Text.PlainText
        text: Tr.t("source_lawful_use_disclaimer")
        color: AppTheme.colors.textSecondary
        font: AppTheme.font("bodySmall")
        wrapMode: Text.Wrap
    }
    AccountFormFields {
        objectName: "formFields"
        width: parent.width
        screen: pane.screen
    }
    AppButton {
        objectName: "saveButton"
        // A full-width button keeps its icon and label in the middle.
        leftPadding: Math.max(24, (width - implicitContentWidth) / 2)
        width: parent.width
        primary: true
        icon: "save"
        label: pane.editing ? Tr.t("button_update_account") : Tr.t("button_save_account")
        loading: pane.busy
        onActivated: if (pane.screen) pane.screen.submit()
    }
    AppButton {
        objectName: "cancelEditButton"
        // A full-width button keeps its icon and label in the middle.
        leftPadding: Math.max(24, (width - implicitContentWidth) / 2)
        visible: pane.editing
        width: parent.width
        icon: "close"
        label: Tr.t("button_cancel")
        enabled: !pane.busy
        onActivated: if (pane.screen) pane.screen.cancelEdit()
    }
}

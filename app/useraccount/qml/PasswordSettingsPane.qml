import QtQuick
import Tavelin.Kit
import Tavelin.UserAccount

// The password block of the settings page's account section: the heading,
// then the steps of its own form. Nothing shows until the user was read;
// after a success the form starts over, without a message.
Column {
    id: root
    objectName: "passwordSettingsPane"
    readonly property alias form: paneForm
    width: parent ? parent.width : implicitWidth
    visible: !paneForm.loading
    height: visible ? implicitHeight : 0
    spacing: 10

    ChangePasswordForm { id: paneForm }

    Text {
        objectName: "passwordPaneHeading"
        width: parent.width
        textFormat: Text.PlainText
        text: paneForm.hasPassword ? Tr.t("desktop_settings_change_password") : Tr.t("desktop_settings_set_password")
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(16, 600)
        wrapMode: Text.Wrap
    }
    PasswordFormSteps {
        form: paneForm
        textSize: 13
        hintOnBothSteps: true
    }
}

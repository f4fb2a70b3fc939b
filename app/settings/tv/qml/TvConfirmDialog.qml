import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The question of the remote-control pages: a logout icon in a rounded box,
// the title, the message and two buttons side by side, each the other's
// neighbour; cancel has the first focus and answers false, the confirm
// button answers true.
FocusScope {
    id: dialog
    property int dialogId
    property string titleKey
    property string messageKey
    property string confirmKey
    focus: true

    implicitWidth: 480
    implicitHeight: content.implicitHeight + 56

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: AppTheme.scheme.surfaceContainerHigh
        border.width: 1
        border.color: AppTheme.colors.border
    }
    Column {
        id: content
        x: 28
        y: 28
        width: parent.width - 56
        spacing: 0
        Rectangle {
            width: 56
            height: 56
            radius: 14
            color: Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.16)
            AppIcon {
                anchors.centerIn: parent
                name: "logout"
                size: 28
                color: AppTheme.colors.accent
            }
        }
        Item { width: 1; height: 18 }
        Text {
            objectName: "tvDialogTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: Tr.t(dialog.titleKey)
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(20, 600)
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "tvDialogMessage"
            width: parent.width
            textFormat: Text.PlainText
            text: Tr.t(dialog.messageKey)
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(16)
            lineHeight: 1.4
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 24 }
        Row {
            x: -8
            width: parent.width + 16
            DpadSettingsRow {
                id: cancel
                objectName: "tv_confirm_cancel"
                width: parent.width / 2
                focusId: "tv_confirm_cancel"
                label: Tr.t("button_cancel")
                focus: true
                KeyNavigation.right: ok
                onSelected: DialogService.close(dialog.dialogId, false)
            }
            DpadSettingsRow {
                id: ok
                objectName: "tv_confirm_ok"
                width: parent.width / 2
                focusId: "tv_confirm_ok"
                label: Tr.t(dialog.confirmKey)
                icon: "logout"
                KeyNavigation.left: cancel
                onSelected: DialogService.close(dialog.dialogId, true)
            }
        }
    }
}

import QtQuick
import Tavelin.Kit

// A question of the accounts page (delete an account, sign out): closes
// with true for the confirming button and false for cancel.
FocusScope {
    id: dialog
    property int dialogId
    property string title
    property string message
    property string cancelLabel
    property string confirmLabel
    property bool destructive: false
    objectName: "accountConfirmDialog"
    implicitWidth: 420
    implicitHeight: content.implicitHeight + 48
    focus: true

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: AppTheme.scheme.surfaceContainerHigh
        border.width: 1
        border.color: AppTheme.colors.border
    }
    Column {
        id: content
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 0
        Text {
            objectName: "dialogTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: dialog.title
            color: AppTheme.scheme.onSurface
            font: AppTheme.font("headlineSmall")
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 12 }
        Text {
            objectName: "dialogMessage"
            width: parent.width
            textFormat: Text.PlainText
            text: dialog.message
            color: AppTheme.scheme.onSurfaceVariant
            font: AppTheme.font("bodyMedium")
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 24 }
        Row {
            anchors.right: parent.right
            spacing: 8
            ActivatableSurface {
                id: cancel
                objectName: "dialogCancel"
                focus: true
                padding: 12
                Accessible.name: dialog.cancelLabel
                background: Rectangle {
                    radius: 8
                    color: cancel.highlighted ? AppTheme.scheme.surfaceContainerHighest : "transparent"
                    FocusRing { target: cancel; targetRadius: 8 }
                }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: dialog.cancelLabel
                    color: AppTheme.scheme.primary
                    font: AppTheme.font("labelLarge")
                }
                onActivated: DialogService.close(dialog.dialogId, false)
            }
            ActivatableSurface {
                id: confirm
                objectName: "dialogConfirm"
                leftPadding: 20
                rightPadding: 20
                topPadding: 12
                bottomPadding: 12
                Accessible.name: dialog.confirmLabel
                background: Rectangle {
                    radius: 8
                    color: dialog.destructive ? AppTheme.status.danger : AppTheme.scheme.primary
                    opacity: confirm.highlighted ? 0.88 : 1
                    FocusRing { target: confirm; targetRadius: 8 }
                }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: dialog.confirmLabel
                    color: "white"
                    font: AppTheme.font("labelLarge")
                }
                onActivated: DialogService.close(dialog.dialogId, true)
            }
        }
    }
}

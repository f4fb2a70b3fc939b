import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// Deleting the account: a box outlined in the error colour, its title, what
// it does, and the outlined button that leads to the deletion.
Rectangle {
    id: root
    signal deleteRequested()
    readonly property color danger: AppTheme.scheme.error

    implicitHeight: content.implicitHeight + 32
    radius: 8
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(danger.r, danger.g, danger.b, 0.4)

    Column {
        id: content
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: Tr.t("settings_danger_zone_title")
            color: root.danger
            font: AppTheme.textFont(13, 700)
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: Tr.t("settings_delete_account_subtitle")
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(13)
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 4 }
        ActivatableSurface {
            id: button
            objectName: "deleteAccountButton"
            leftPadding: 16
            rightPadding: 16
            topPadding: 10
            bottomPadding: 10
            Accessible.name: Tr.t("settings_delete_account_title")
            onActivated: root.deleteRequested()
            background: Rectangle {
                radius: 6
                color: button.highlighted ? Qt.rgba(root.danger.r, root.danger.g, root.danger.b, 0.08) : "transparent"
                border.width: 1
                border.color: Qt.rgba(root.danger.r, root.danger.g, root.danger.b, 0.6)
                FocusRing { target: button; targetRadius: 6 }
            }
            contentItem: Row {
                spacing: 8
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "delete_forever"
                    size: 18
                    color: root.danger
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tr.t("settings_delete_account_title")
                    color: root.danger
                    font: AppTheme.textFont(14, 600)
                }
            }
        }
    }
}

import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The compact list's danger zone: its heading over a box outlined in the
// error colour holding the row that leads to the account's deletion.
Column {
    id: root
    signal deleteRequested()
    readonly property color danger: AppTheme.scheme.error

    topPadding: 16
    bottomPadding: 16
    spacing: 8
    Text {
        x: 16
        width: root.width - 32
        textFormat: Text.PlainText
        text: Tr.t("settings_danger_zone_title")
        color: root.danger
        font: AppTheme.textFont(13, 700)
        wrapMode: Text.Wrap
    }
    Rectangle {
        x: 16
        width: root.width - 32
        height: deleteRow.implicitHeight
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(root.danger.r, root.danger.g, root.danger.b, 0.4)
        clip: true
        SettingsListRow {
            id: deleteRow
            objectName: "deleteAccountRow"
            width: parent.width
            icon: "delete_forever"
            iconColor: root.danger
            titleColor: root.danger
            title: Tr.t("settings_delete_account_title")
            subtitle: Tr.t("settings_delete_account_subtitle")
            onActivated: root.deleteRequested()
        }
    }
}

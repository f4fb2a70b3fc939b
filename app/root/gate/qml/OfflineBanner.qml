import QtQuick
import Tavelin.Kit

// Says the service cannot be reached, over the top edge of every page. It
// takes no focus and lets the pointer through to the page below.
Item {
    id: root
    property bool online: true
    // Rebuilt only when the flag changes.
    readonly property string key: online ? "online" : "offline"
    implicitHeight: bar.height
    height: implicitHeight

    Rectangle {
        id: bar
        objectName: "offlineBar"
        width: parent.width
        height: 22
        color: AppTheme.scheme.errorContainer
        opacity: root.online ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Linear } }
        Accessible.role: Accessible.AlertMessage
        Accessible.name: message.text

        Row {
            anchors.centerIn: parent
            spacing: 6
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "cloud_off"
                size: 14
                color: AppTheme.scheme.onErrorContainer
            }
            Text {
                id: message
                objectName: "offlineMessage"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: Tr.t("offline_banner_message")
                color: AppTheme.scheme.onErrorContainer
                font: AppTheme.textFont(12)
            }
        }
    }
}

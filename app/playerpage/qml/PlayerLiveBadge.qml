import QtQuick
import Tavelin.Kit

// Shown when a channel runs 10 s or more behind: back to the live edge.
ActivatableSurface {
    id: root
    property var screen
    focusPolicy: Qt.NoFocus
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32
    Accessible.name: Tr.t("player_live")
    onActivated: root.screen.goLive()
    background: Rectangle {
        radius: height / 2
        color: root.hovered ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(0, 0, 0, 0.55)
        border.color: Qt.rgba(1, 1, 1, 0.3)
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: "#e53935"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: Tr.t("player_live")
                color: "white"
                font: AppTheme.textFont(13, 700)
            }
        }
    }
}

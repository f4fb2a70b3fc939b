import QtQuick
import Tavelin.Kit

// A stream with sound only: its artwork and title on black.
Rectangle {
    id: root
    property var screen
    color: "black"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 16
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 160
            Image {
                id: art
                anchors.fill: parent
                source: root.screen ? root.screen.currentImageUrl : ""
                sourceSize.width: 640
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                visible: status === Image.Ready
            }
            AppIcon {
                anchors.centerIn: parent
                visible: art.status !== Image.Ready
                name: "radio"
                size: 96
                color: Qt.rgba(1, 1, 1, 0.7)
            }
        }
        Text {
            objectName: "audioOnlyTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: root.screen ? root.screen.currentTitle : ""
            color: "white"
            font: AppTheme.textFont(20, 700)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}

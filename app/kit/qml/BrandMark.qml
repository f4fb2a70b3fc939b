import QtQuick
import Tavelin.Kit

// The brand icon with, when asked, the product name beside it.
Row {
    id: root
    property real iconSize: 30
    property real titleSize: 21
    property real gap: 8
    property bool showTitle: true
    spacing: showTitle ? gap : 0

    Image {
        anchors.verticalCenter: parent.verticalCenter
        width: root.iconSize
        height: root.iconSize
        source: "qrc:/assets/branding/icon_master.svg"
        sourceSize.width: Math.ceil(root.iconSize * 2)
        sourceSize.height: Math.ceil(root.iconSize * 2)
        smooth: true
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showTitle
        textFormat: Text.PlainText
        text: "Tavelin"
        color: "white"
        font: AppTheme.textFont(Math.round(root.titleSize), 700, 0.5)
        maximumLineCount: 1
        clip: true
    }
}

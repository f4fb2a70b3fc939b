import QtQuick
import Tavelin.Kit

// A thin watched-progress bar: the accent share over a dim track.
Item {
    id: root
    property real value: 0
    implicitHeight: 4

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.18)
    }
    Rectangle {
        objectName: "progressFill"
        width: parent.width * Math.max(0, Math.min(1, root.value))
        height: parent.height
        radius: height / 2
        color: AppTheme.colors.accent
    }
}

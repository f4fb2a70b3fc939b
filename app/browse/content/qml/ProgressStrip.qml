import QtQuick
import Tavelin.Kit

// The watched part of an item: an accent bar over a dimmed track.
Item {
    id: root
    property real value: 0
    readonly property real fill: Math.max(0, Math.min(1, value))
    implicitHeight: 4

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(AppTheme.colors.shadow.r, AppTheme.colors.shadow.g, AppTheme.colors.shadow.b, 0.55)
    }
    Rectangle {
        objectName: "progressFill"
        width: parent.width * root.fill
        height: parent.height
        color: AppTheme.colors.accent
    }
}

import QtQuick
import Tavelin.Kit

// The look of an on/off switch: an accent track with the knob at the right
// while on. The row around it takes the clicks.
Rectangle {
    id: root
    property bool checked: false
    readonly property bool on: checked

    width: 44
    height: 24
    radius: 12
    color: checked ? AppTheme.colors.accent : AppTheme.colors.surfaceRaised
    border.width: checked ? 0 : 1
    border.color: AppTheme.colors.border
    Behavior on color { ColorAnimation { duration: 140 } }
    Rectangle {
        width: 18
        height: 18
        radius: 9
        anchors.verticalCenter: parent.verticalCenter
        x: root.checked ? parent.width - width - 3 : 3
        color: root.checked ? AppTheme.colors.onAccent : AppTheme.colors.textSecondary
        Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
    }
}

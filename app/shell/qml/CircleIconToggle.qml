import QtQuick
import QtQuick.Controls
import Tavelin

// A round on/off button (favourite, watch later) with a tooltip.
ActivatableSurface {
    id: root
    property bool toggled: false
    property string toggledIcon
    property string untoggledIcon
    property string tooltip
    implicitWidth: 48
    implicitHeight: 48
    Accessible.name: tooltip
    Accessible.checkable: true
    Accessible.checked: toggled

    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.text: tooltip

    background: Rectangle {
        radius: width / 2
        color: root.highlighted ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface
        border.width: 1.5
        border.color: root.toggled ? AppTheme.colors.accent : AppTheme.colors.border
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }
    }
    contentItem: AppIcon {
        name: root.toggled ? root.toggledIcon : root.untoggledIcon
        size: 21.6
        color: root.toggled ? AppTheme.colors.accent : AppTheme.colors.textPrimary
        Behavior on color { ColorAnimation { duration: 140 } }
    }
}

import QtQuick
import Tavelin.Kit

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

    AppToolTip {
        objectName: "toggleTooltip"
        visible: root.highlighted && root.tooltip.length > 0
        text: root.tooltip
    }

    background: Rectangle {
        radius: width / 2
        color: root.highlighted ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface
        border.width: 1.5
        border.color: root.toggled ? AppTheme.colors.accent : AppTheme.colors.border
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }
        FocusRing { target: root; targetRadius: width / 2 }
    }
    contentItem: AppIcon {
        name: root.toggled ? root.toggledIcon : root.untoggledIcon
        size: 21.6
        color: root.toggled ? AppTheme.colors.accent : AppTheme.colors.textPrimary
        Behavior on color { ColorAnimation { duration: 140 } }
    }
}

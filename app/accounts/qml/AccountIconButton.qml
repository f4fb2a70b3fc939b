import QtQuick
import Tavelin.Kit

// A round icon button with its tooltip (a card's edit and delete).
ActivatableSurface {
    id: root
    property string icon
    property string tooltip
    property color iconColor: AppTheme.colors.textSecondary
    implicitWidth: 40
    implicitHeight: 40
    Accessible.name: tooltip

    AppToolTip {
        visible: root.highlighted && root.tooltip.length > 0
        text: root.tooltip
    }
    background: Rectangle {
        radius: width / 2
        color: root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        Behavior on color { ColorAnimation { duration: 140 } }
        FocusRing { target: root; targetRadius: width / 2 }
    }
    contentItem: AppIcon {
        name: root.icon
        size: 20
        color: root.highlighted ? AppTheme.colors.textPrimary : root.iconColor
    }
}

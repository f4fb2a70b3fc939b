import QtQuick
import Tavelin.Kit

// A selectable chip of the chip strip.
ActivatableSurface {
    id: root
    property string label
    property string icon
    property bool selected: false

    implicitHeight: 36
    leftPadding: 14
    rightPadding: 14
    Accessible.name: label
    Accessible.checked: selected

    background: Rectangle {
        radius: height / 2
        color: root.selected ? Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.16)
                             : root.highlighted ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface
        border.width: 1
        border.color: root.selected ? AppTheme.colors.accent : AppTheme.colors.border
        Behavior on color { ColorAnimation { duration: 120 } }
        FocusRing { target: root; targetRadius: height / 2 }
    }
    contentItem: Row {
        spacing: 6
        AppIcon {
            visible: root.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 16
            color: root.selected ? AppTheme.colors.accent : AppTheme.colors.textSecondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.label
            color: root.selected ? AppTheme.colors.textPrimary : AppTheme.colors.textSecondary
            font: AppTheme.textFont(14, root.selected ? 600 : 500)
            maximumLineCount: 1
        }
    }
}

import QtQuick
import Tavelin.Kit

// A text button of the accounts page's header: an icon and its label.
ActivatableSurface {
    id: root
    property string icon
    property string label
    leftPadding: 14
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    Accessible.name: label

    background: Rectangle {
        radius: 8
        color: root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        Behavior on color { ColorAnimation { duration: 140 } }
        FocusRing { target: root; targetRadius: 8 }
    }
    contentItem: Row {
        spacing: 8
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 20
            color: root.highlighted ? AppTheme.colors.textPrimary : AppTheme.colors.textSecondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.label
            color: root.highlighted ? AppTheme.colors.textPrimary : AppTheme.colors.textSecondary
            font: AppTheme.textFont(14, 600)
        }
    }
}
